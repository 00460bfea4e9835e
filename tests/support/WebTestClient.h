#pragma once
// A page or a local program as the web door's tests play it: HTTP requests and WebSockets to
// the door over real sockets. Every wait is bounded (30 s), so a broken door fails a test
// instead of hanging it.
#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

using TWebRequest = boost::beast::http::request<boost::beast::http::string_body>;
using TWebResponse = boost::beast::http::response<boost::beast::http::string_body>;

// A request of method to target with the Host the door expects (127.0.0.1:<port>) and, when
// given, an Origin and a body.
TWebRequest WebRequest(boost::beast::http::verb method, const std::string& target, uint16_t port,
                       const std::string& origin = "", const std::string& body = "");

class TWebClient {
 public:
  // Connects to address (127.0.0.1 or ::1) at port; throws when it cannot.
  explicit TWebClient(uint16_t port, const std::string& address = "127.0.0.1");

  // Sends the request and reads the response; none when the door closed the connection first.
  std::optional<TWebResponse> Exchange(TWebRequest request);
  // Sends bytes as they are.
  void SendRaw(const std::string& bytes);
  // Reads one response; none when the connection closed first.
  std::optional<TWebResponse> Read();
  // Whether the door closes the connection (end of file or reset) within wait, unasked.
  bool ClosedWithin(std::chrono::milliseconds wait);

 private:
  boost::asio::io_context io_;
  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
};

class TWebSocketClient {
 public:
  explicit TWebSocketClient(uint16_t port);

  // The handshake to /ws with Host 127.0.0.1:<port> and, when given, Origin; false when the
  // door refused it. status: the HTTP status of the door's answer.
  bool Handshake(const std::string& origin, int* status = nullptr);
  void SendText(const std::string& text);
  void SendBinary(const std::string& bytes);
  // Begins a text message and sends empty fragments of it that never end it, for at most wait;
  // whether the door closed the socket meanwhile.
  bool SendEndlessFragments(std::chrono::milliseconds wait);
  // The next message; none when the socket closed (CloseCode() then tells how).
  std::optional<std::string> Receive();
  // The close code the door sent; 0 without one.
  int CloseCode() const;
  // Sends a ping, then text; gives the next message and whether the door's pong came before it.
  std::optional<std::string> PingThenExchange(const std::string& text, bool& pong);

 private:
  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> socket_;
  boost::beast::flat_buffer buffer_;
  uint16_t port_;
};
