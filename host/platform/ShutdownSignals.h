#pragma once
// Turns the signals that ask a program to end (SIGTERM, SIGINT, SIGHUP) into one call of a
// function on a thread of its own, so the program can shut down in order instead of dying
// mid-write. While the object lives the process also ignores SIGPIPE: a peer that goes away
// shows as a failed write.
//
// Construct it at the start of main, before any other thread exists: it blocks the three
// signals in the constructing thread, every thread started later inherits that, and so the
// signals reach only its own waiting thread. Destroy it on the thread that constructed it.
#include <functional>
#include <memory>

class TShutdownSignals {
 public:
  // onShutdown runs on the signal thread for every one of the signals, so a request that
  // came too early to act on can be repeated; it must not throw, nor destroy this object.
  explicit TShutdownSignals(std::function<void()> onShutdown);
  // Ends the signal thread and gives the constructing thread its former signal mask back.
  ~TShutdownSignals();

  TShutdownSignals(const TShutdownSignals&) = delete;
  TShutdownSignals& operator=(const TShutdownSignals&) = delete;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};
