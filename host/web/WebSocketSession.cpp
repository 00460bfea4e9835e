#include "web/WebSocketSession.h"

#include <boost/beast/core/buffers_to_string.hpp>

namespace beast = boost::beast;
namespace websocket = beast::websocket;

TWebSocketSession::TWebSocketSession(TWebDoor::TImpl& door, beast::tcp_stream stream)
    : TWebSession(door), socket_(std::move(stream)) {}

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
  socket_.async_accept(upgrade, [self = shared_from_this()](beast::error_code error) {
    if (error) return self->Close();
    self->Read();
  });
}

void TWebSocketSession::Close() {
  closed_ = true;
  beast::get_lowest_layer(socket_).close();
}

void TWebSocketSession::Read() {
  if (closed_) return;
  socket_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
    // A message over the limit has already been answered with 1009 by the read.
    if (error) return self->Close();
    if (!self->socket_.got_text()) {
      self->socket_.async_close(websocket::close_code::unknown_data,
                                [self](beast::error_code) { self->Close(); });
      return;
    }
    std::string request = beast::buffers_to_string(self->buffer_.data());
    self->buffer_.consume(self->buffer_.size());
    self->door_.Call(std::move(request), self->socket_.next_layer().socket().native_handle(), [self](std::optional<std::string> reply) {
      if (self->closed_) return;
      self->reply_ = reply.value_or(std::string());
      self->socket_.text(true);
      self->socket_.async_write(boost::asio::buffer(self->reply_), [self](beast::error_code error, std::size_t) {
        if (error) return self->Close();
        self->Read();
      });
    });
  });
}
