#pragma once
// The request service as the main window sees it: started when the window is created, stopped
// when it is destroyed. Whoever makes the window owns it and keeps it beyond the window, since
// its connections may still use the device after the stop wait.
#include <functional>
#include <string>

class TMainFormService {
 public:
  // line: ANSI text for the memo; called on the main thread only.
  using TInfoLine = std::function<void(const std::string& line)>;

  virtual ~TMainFormService() = default;
  // Appends the start line through appendInfoLine (kept for the stop line), then listens;
  // throws with a readable text when it cannot serve.
  virtual void StartService(TInfoLine appendInfoLine) = 0;
  // Stops listening and waits a bounded time for the connections; then appends the stop line.
  // Throws when connections remain after the wait.
  virtual void StopService() = 0;
};
