#pragma once
// A WebSocket of the web door: each text message is one request, each reply one text message,
// in order; a request without a reply gets an empty message. A binary message closes the socket
// with 1003, one over the longest request with 1009; pings are answered, and a silent peer is
// pinged and closed after the idle deadline. A read is always pending, also while a request is
// carried out, so that the socket sees its peer leave and no request of a departed page starts.
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <boost/asio/steady_timer.hpp>

#include <deque>
#include <optional>
#include <memory>
#include <string>

#include "web/WebDoorCore.h"

class TWebSocketSession final : public TWebSession,
                                public TConnection,
                                public std::enable_shared_from_this<TWebSocketSession> {
 public:
  TWebSocketSession(TWebDoor::TImpl& door, TWebStream stream);

  // Answers the upgrade request (already checked) and serves the messages.
  void Run(boost::beast::http::request<boost::beast::http::string_body> upgrade);
  void Close() override;
  bool Idle() const override;

  // The handler's side of the request being carried out, on its thread.
  void SendReply(std::string reply) override;
  bool PeerClosed() const override { return peer_.Gone(); }

 private:
  void Read();
  // Starts the next request waiting, once the one before has been answered.
  void Next();

  // Closes a socket on which a message has been arriving for longer than the request deadline,
  // looking every half of it: empty fragments could otherwise keep one message going forever.
  void WatchMessages();

  boost::beast::websocket::stream<TWebStream> socket_;
  boost::asio::steady_timer watch_;
  // The bytes received up to the end of the last message, control frames included since.
  std::size_t receivedAtMessageEnd_ = 0;
  // When the current message's first bytes were first seen; none between messages.
  std::optional<std::chrono::steady_clock::time_point> messageSince_;
  boost::beast::flat_buffer buffer_;
  // Requests read and not yet started, oldest first.
  std::deque<std::string> waiting_;
  // The reply to the request being carried out, then being written; none before it is given.
  std::optional<std::string> reply_;
  // Whether the page is still there; one for every request of the socket.
  TPeerToken peer_;
  bool reading_ = false;
  bool answering_ = false;  // a request is carried out or its reply written
  bool closed_ = false;
};
