#pragma once
// Turns the requests that ask a program to end into one call of a function on a thread of its
// own, so the program can shut down in order instead of dying mid-write.
//
// Linux: the signals SIGTERM, SIGINT and SIGHUP. While the object lives the process also ignores
// SIGPIPE: a peer that goes away shows as a failed write. Construct it at the start of main,
// before any other thread exists: it blocks the three signals in the constructing thread, every
// thread started later inherits that, and so the signals reach only its own waiting thread.
//
// Windows: a console's Ctrl+C and Ctrl+Break, its close, and the log-off or shutdown it is told
// of (SetConsoleCtrlHandler). A window asks the same through Request (its close,
// WM_QUERYENDSESSION).
//
// Destroy it on the thread that constructed it. One object at a time in a process.
#include <functional>
#include <memory>

class TShutdownSignals {
 public:
  // onShutdown runs on the object's own thread for every request, so a request that came too
  // early to act on can be repeated; it must not throw, nor destroy this object.
  explicit TShutdownSignals(std::function<void()> onShutdown);
  // Ends the waiting thread and puts back what the constructor changed.
  ~TShutdownSignals();

  TShutdownSignals(const TShutdownSignals&) = delete;
  TShutdownSignals& operator=(const TShutdownSignals&) = delete;

  // Asks for the shutdown as a signal would: onShutdown runs on the object's own thread. For a
  // program's own front (a window's close) where no signal comes.
  void Request();

  // Defined by each system's module (public only so that a system's callback can name it).
  struct TImpl;

 private:
  std::unique_ptr<TImpl> impl_;
};
