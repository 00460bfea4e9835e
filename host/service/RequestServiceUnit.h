#pragma once
// The request service: listens on the run mode's port, serves each connection on its own
// thread (read one request up to 0x00, decode it, hand it to a new handler, close), and
// reports its start and stop lines to the main window's memo.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Connection.h"
#include "platform/TcpListener.h"
#include "service/MessageHandlerUnit.h"

// The longest request, in bytes, not counting its 0x00.
inline constexpr std::size_t MaxRequestLength = 16384;

// Decodes request bytes from UTF-8 to UTF-16: one-, two- and three-byte forms without an
// overlong check; a four-byte form gives the character it encodes; a continuation byte
// outside 0x80..0xBF, a stray lead byte or a form cut short makes the whole text empty.
std::u16string DecodeRequest(std::string_view bytes);

class TRequestService {
 public:
  using THandlerFactory = std::function<std::unique_ptr<TMessageHandler>()>;
  // line: ANSI text for the main window's memo; called on the main thread only.
  using TInfoLine = std::function<void(const std::string& line)>;

  // runMode picks the start line; port is the mode's port from the settings.
  TRequestService(int runMode, uint16_t port, THandlerFactory newHandler, TInfoLine appendInfoLine);
  // Waits, without limit, for every connection thread still running.
  ~TRequestService();

  // Appends the start line, then activates the listener; throws std::runtime_error when the
  // port cannot be bound (the start line is already in the memo).
  void StartService();
  // Deactivates the listener (closes every connection, waits up to 5000 ms in 250 ms steps),
  // then appends the stop line; throws std::runtime_error when threads remain after the wait.
  void StopService();

  // The bound port while listening (the given port, or the one picked for port 0).
  uint16_t Port() const;

  // One connection's work, on its own thread.
  void TCPServerExecute(TConnection& connection);

 private:
  const int runMode_;
  const uint16_t port_;
  THandlerFactory newHandler_;
  TInfoLine appendInfoLine_;
  TTcpListener listener_;
};
