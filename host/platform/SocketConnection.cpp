#include "platform/SocketConnection.h"

#include <boost/asio/write.hpp>

#include <system_error>

TSocketConnection::TSocketConnection(boost::asio::ip::tcp::socket socket) : socket_(std::move(socket)) {}

std::size_t TSocketConnection::ReadSome(char* buffer, std::size_t size) {
  boost::system::error_code error;
  const std::size_t received = socket_.read_some(boost::asio::buffer(buffer, size), error);
  // Closed by the peer, broken, or shut down by the listener: no more bytes will come.
  if (error) peer_.SetGone();
  return error ? 0 : received;
}

void TSocketConnection::Write(std::string_view bytes) {
  boost::system::error_code error;
  // Asio sends with MSG_NOSIGNAL: a peer that has gone gives an error here, never SIGPIPE.
  boost::asio::write(socket_, boost::asio::buffer(bytes.data(), bytes.size()), error);
  if (error) throw std::system_error(error, "Cannot write to the connection");
}

bool TSocketConnection::PeerClosed() {
  if (peer_.Gone()) return true;
  // The serving thread's own look at its socket: a read that takes nothing and does not wait.
  // A request is read whole before it is handled, so a peer that still waits for its reply has
  // sent nothing that would end its stream; bytes it sent after its request stay unread.
  boost::system::error_code error;
  char next = 0;
  socket_.non_blocking(true, error);
  if (!error) socket_.receive(boost::asio::buffer(&next, 1), boost::asio::socket_base::message_peek, error);
  boost::system::error_code ignored;
  socket_.non_blocking(false, ignored);
  if (error == boost::asio::error::would_block || !error) return false;
  peer_.SetGone();
  return true;
}

void TSocketConnection::Close() {
  const std::lock_guard guard(lock_);
  if (!socket_.is_open()) return;
  boost::system::error_code ignored;  // a connection the peer broke closes all the same
  socket_.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
}

void TSocketConnection::Shutdown() {
  const std::lock_guard guard(lock_);
  if (!socket_.is_open()) return;
  boost::system::error_code ignored;  // already shut down or broken: nothing left to end
  socket_.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
}
