#include "web/WebSocketSession.h"

#include <boost/beast/core/buffers_to_string.hpp>

namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

// Requests a page may send ahead of their replies; the socket reads no more until one starts.
constexpr std::size_t MaxWaiting = 16;

}  // namespace

TWebSocketSession::TWebSocketSession(TWebDoor::TImpl& door, TWebStream stream)
    : TWebSession(door),
      socket_(std::move(stream)),
      watch_(socket_.get_executor()),
      writeDeadline_(socket_.get_executor()) {}

void TWebSocketSession::Run(beast::http::request<beast::http::string_body> upgrade) {
  // The WebSocket keeps its own time: the handshake within the request deadline, then pings
  // when idle.
  beast::get_lowest_layer(socket_).expires_never();
  websocket::stream_base::timeout timeout;
  timeout.handshake_timeout = door_.Settings.Limits.RequestDeadline;
  timeout.idle_timeout = door_.Settings.Limits.IdleDeadline;
  timeout.keep_alive_pings = true;
  socket_.set_option(timeout);
  socket_.read_message_max(MaxRequestLength);
  // A ping or pong is no part of a message: its bytes (a masked header of 6 bytes and the
  // payload) count as between messages.
  socket_.control_callback([this](websocket::frame_type kind, beast::string_view payload) {
    if (kind != websocket::frame_type::close) receivedAtMessageEnd_ += 6 + payload.size();
  });
  answering_ = true;  // until the handshake is done
  socket_.async_accept(upgrade, [self = shared_from_this()](beast::error_code error) {
    if (error) return self->Close();
    self->answering_ = false;
    self->LastActive = std::chrono::steady_clock::now();
    self->receivedAtMessageEnd_ = beast::get_lowest_layer(self->socket_).rate_policy().Count();
    self->Read();
    self->WatchMessages();
  });
}

void TWebSocketSession::WatchMessages() {
  watch_.expires_after(door_.Settings.Limits.RequestDeadline / 2);
  watch_.async_wait([self = shared_from_this()](beast::error_code error) {
    if (error || self->closed_) return;
    const std::size_t received = beast::get_lowest_layer(self->socket_).rate_policy().Count();
    // Only a read that is pending can be in the middle of a message.
    if (!self->reading_ || received == self->receivedAtMessageEnd_) {
      self->messageSince_.reset();
    } else if (!self->messageSince_) {
      self->messageSince_ = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - *self->messageSince_ > self->door_.Settings.Limits.RequestDeadline) {
      return self->Close();
    }
    self->WatchMessages();
  });
}

void TWebSocketSession::Close() {
  if (closed_) return;
  closed_ = true;
  peer_.SetGone();
  waiting_.clear();
  watch_.cancel();
  writeDeadline_.cancel();
  // Closing alone leaves a write that waits for room pending for ever under Wine (there, unlike
  // Windows, closesocket cancels nothing), and the connection open: cancelled first, it ends.
  beast::get_lowest_layer(socket_).cancel();
  beast::get_lowest_layer(socket_).close();
}

void TWebSocketSession::SendReply(std::string reply) {
  if (!reply_) reply_ = std::move(reply);
}

bool TWebSocketSession::Idle() const { return !answering_ && waiting_.empty() && !closed_; }

bool TWebSocketSession::ReadingAhead() const { return !waiting_.empty() && !closed_; }

void TWebSocketSession::Read() {
  if (closed_ || reading_ || waiting_.size() >= MaxWaiting) return;
  reading_ = true;
  socket_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
    self->reading_ = false;
    // The page closed or left (a message over the limit has already been answered with 1009 by
    // the read): nothing it asked for starts any more.
    if (error) return self->Close();
    self->LastActive = std::chrono::steady_clock::now();
    if (!self->socket_.got_text()) {
      self->peer_.SetGone();
      self->waiting_.clear();
      // A close frame cannot go while a reply is being written.
      if (self->answering_) return self->Close();
      self->answering_ = true;
      self->socket_.async_close(websocket::close_code::unknown_data, [self](beast::error_code) { self->Close(); });
      return;
    }
    self->receivedAtMessageEnd_ = beast::get_lowest_layer(self->socket_).rate_policy().Count();
    self->messageSince_.reset();
    self->waiting_.push_back(beast::buffers_to_string(self->buffer_.data()));
    self->buffer_.consume(self->buffer_.size());
    self->Read();
    self->Next();
  });
}

void TWebSocketSession::Next() {
  if (closed_ || answering_ || waiting_.empty()) return;
  answering_ = true;
  std::string request = std::move(waiting_.front());
  waiting_.pop_front();
  Read();
  reply_.reset();
  MarkRequestWhole();
  const bool started = door_.Call(std::move(request), shared_from_this(), [self = shared_from_this()] {
    if (self->closed_) return;
    // A request without a reply gets an empty message.
    if (!self->reply_) self->reply_.emplace();
    self->socket_.text(true);
    // A page that does not read its replies would hold its slot and its requests for ever.
    self->writeDeadline_.expires_after(self->door_.Settings.Limits.WriteDeadline);
    self->writeDeadline_.async_wait([self](beast::error_code error) {
      if (!error) self->Close();
    });
    self->socket_.async_write(boost::asio::buffer(*self->reply_), [self](beast::error_code error, std::size_t) {
      self->writeDeadline_.cancel();
      if (error) return self->Close();
      self->answering_ = false;
      self->Next();
    });
  });
  if (!started) Close();
}
