#pragma once
// One HTTP connection of the web door: reads a request with the door's limits, checks Host and
// Origin before anything else, answers it (or hands the connection to a WebSocket on GET /ws)
// and keeps the connection alive for the next request up to the idle deadline. While a request
// is carried out it goes on reading, so that it sees its peer leave and tells the handler.
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "web/WebDoorCore.h"

class TWebHttpSession final : public TWebSession, public std::enable_shared_from_this<TWebHttpSession> {
 public:
  TWebHttpSession(TWebDoor::TImpl& door, boost::asio::ip::tcp::socket socket);

  void Run() { WaitForRequest(); }
  void Close() override;
  bool Idle() const override;

 private:
  using TResponse = boost::beast::http::response<boost::beast::http::string_body>;

  void WaitForRequest();
  // Reads the next bytes from the socket into the buffer; the one read of the connection that
  // is not a parser's.
  void ReadMore();
  // ReadMore, or a read already pending ended and made again with the deadline that holds now.
  void RestartRead();
  void OnBytes();
  void ReadHeader();
  void OnHeader(std::size_t headerSize);
  void OnRequest();
  // A request is handed to a handler thread: no deadline while it runs, and a read that sees the
  // peer leave meanwhile.
  void BeginCarrying();
  void ServeRequest(const std::string& body);
  void ServePhoto();
  // A response for the request read; closing: the connection ends after it.
  TResponse Response(boost::beast::http::status status, bool closing = false) const;
  // A 4xx answer with its reason for the page, as application/problem+json (RFC 9457).
  TResponse Problem(boost::beast::http::status status, std::string_view detail, bool closing = false) const;
  void Send(TResponse response);
  // Answers with status and ends the connection, reading on for a moment whatever the client
  // still sends, so that the answer is not lost to a reset.
  void Refuse(boost::beast::http::status status, std::string_view detail);
  void Linger();

  TWebStream stream_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  // The request's Origin when it is allowed; empty without one.
  std::string origin_;
  std::shared_ptr<TResponse> sending_;
  // Whether the peer of the request being carried out is still there; new for each request.
  std::shared_ptr<TPeerToken> peer_;
  bool served_ = false;     // a request has been read whole
  bool waiting_ = false;    // waits for the first byte of a request
  bool reading_ = false;    // ReadMore's read is pending
  bool busy_ = false;       // a request is being carried out or answered
  bool lingering_ = false;  // answered for the last time: what comes is thrown away
  bool closed_ = false;
};
