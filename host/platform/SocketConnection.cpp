#include "platform/SocketConnection.h"

#include <array>
#include <system_error>

#include "platform/ZeroTerminatedFrame.h"

TSocketConnection::TSocketConnection(asio::ip::tcp::socket socket) : socket_(std::move(socket)) {}

std::optional<std::string> TSocketConnection::ReadUntilZero(std::size_t maxLength) {
  TZeroTerminatedFrame frame(maxLength);
  std::array<char, 4096> buffer;
  while (frame.State() == TFrameState::NeedMore) {
    asio::error_code error;
    const std::size_t received = socket_.read_some(asio::buffer(buffer), error);
    if (error) return std::nullopt;  // closed by the peer, broken, or shut down by the listener
    frame.Feed(std::string_view(buffer.data(), received));
  }
  if (frame.State() == TFrameState::Refused) return std::nullopt;
  return frame.Request();
}

void TSocketConnection::Write(std::string_view bytes) {
  asio::error_code error;
  // Asio sends with MSG_NOSIGNAL: a peer that has gone gives an error here, never SIGPIPE.
  asio::write(socket_, asio::buffer(bytes.data(), bytes.size()), error);
  if (error) throw std::system_error(error, "Cannot write to the connection");
}

void TSocketConnection::Close() {
  const std::lock_guard guard(lock_);
  if (!socket_.is_open()) return;
  asio::error_code ignored;  // a connection the peer broke closes all the same
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
}

void TSocketConnection::Shutdown() {
  const std::lock_guard guard(lock_);
  if (!socket_.is_open()) return;
  asio::error_code ignored;  // already shut down or broken: nothing left to end
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
}
