#pragma once
// One HTTP connection of the web door: reads a request with the door's limits, checks Host and
// Origin before anything else, answers it (or hands the connection to a WebSocket on GET /ws)
// and keeps the connection alive for the next request up to the idle deadline.
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "web/WebDoorCore.h"

class TWebHttpSession final : public TWebSession, public std::enable_shared_from_this<TWebHttpSession> {
 public:
  TWebHttpSession(TWebDoor::TImpl& door, boost::asio::ip::tcp::socket socket);

  void Run() { WaitForRequest(); }
  void Close() override;

 private:
  using TResponse = boost::beast::http::response<boost::beast::http::string_body>;

  void WaitForRequest();
  void ReadHeader();
  void OnHeader();
  void OnRequest();
  void ServeRequest(const std::string& body);
  void ServePhoto();
  // A response for the request read; closing: the connection ends after it.
  TResponse Response(boost::beast::http::status status, bool closing = false) const;
  void Send(TResponse response);
  // Answers with status and ends the connection, reading on for a moment whatever the client
  // still sends, so that the answer is not lost to a reset.
  void Refuse(boost::beast::http::status status);
  void Linger();
  void Drain(std::shared_ptr<std::array<char, 4096>> discard);

  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  // The request's Origin when it is allowed; empty without one.
  std::string origin_;
  std::shared_ptr<TResponse> sending_;
  bool closed_ = false;
};
