#pragma once
// A WebSocket of the web door: each text message is one request, each reply one text message,
// in order; a request without a reply gets an empty message. A binary message closes the socket
// with 1003, one over the longest request with 1009; pings are answered, and a silent peer is
// pinged and closed after the idle deadline.
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <memory>
#include <string>

#include "web/WebDoorCore.h"

class TWebSocketSession final : public TWebSession, public std::enable_shared_from_this<TWebSocketSession> {
 public:
  TWebSocketSession(TWebDoor::TImpl& door, boost::beast::tcp_stream stream);

  // Answers the upgrade request (already checked) and serves the messages.
  void Run(boost::beast::http::request<boost::beast::http::string_body> upgrade);
  void Close() override;

 private:
  void Read();

  boost::beast::websocket::stream<boost::beast::tcp_stream> socket_;
  boost::beast::flat_buffer buffer_;
  std::string reply_;
  bool closed_ = false;
};
