/*
 * Lets sequential test code speak HTTP and WebSocket with a bound on every read and write. Each of
 * these is started as an asynchronous operation and handed to Await, which runs the client's
 * io_context until the operation ends or its time is up. A time-out also closes the connection, so
 * the client is of no use after it. The constructors connect synchronously, outside that bound,
 * and throw when they fail.
 */
#include "WebTestClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <stdexcept>

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;

namespace {

constexpr std::chrono::seconds Bound{30};

// Runs one asynchronous operation to its end, at most for wait; the operation's error, or
// timed_out (after closing lowest, so that the operation ends).
template <typename TStart>
beast::error_code Await(net::io_context& io, beast::tcp_stream& lowest, TStart start,
                        std::chrono::steady_clock::duration wait = Bound) {
  beast::error_code result = net::error::timed_out;
  bool done = false;
  // A context that ran out of work or was drained stays stopped, and run_for would return at once
  // without this.
  io.restart();
  // The handler writes to locals of Await, so Await must not return before it has run. The extra
  // arguments, such as a byte count, are dropped.
  start([&result, &done](beast::error_code error, auto&&...) {
    result = error;
    done = true;
  });
  io.run_for(wait);
  if (!done) {
    // Cancelled before it is closed: under Wine closing alone leaves the operation pending.
    lowest.cancel();
    // Ending the operation makes its handler run in the second io.run, which puts the
    // cancellation's error in result; the caller gets timed_out instead.
    lowest.close();
    io.restart();
    io.run();
    return net::error::timed_out;
  }
  return result;
}

}  // namespace

TWebRequest WebRequest(http::verb method, const std::string& target, uint16_t port, const std::string& origin,
                       const std::string& body) {
  TWebRequest request(method, target, 11);
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  if (!origin.empty()) request.set(http::field::origin, origin);
  // A POST gets its content type even with an empty body, for which prepare_payload then writes
  // Content-Length: 0.
  if (!body.empty() || method == http::verb::post) {
    request.set(http::field::content_type, "text/plain; charset=utf-8");
    request.body() = body;
  }
  request.prepare_payload();
  return request;
}

TWebClient::TWebClient(uint16_t port, const std::string& address) : stream_(io_) {
  stream_.connect(net::ip::tcp::endpoint(net::ip::make_address(address), port));
}

std::optional<TWebResponse> TWebClient::Exchange(TWebRequest request) {
  if (Await(io_, stream_, [&](auto done) { http::async_write(stream_, request, done); })) return std::nullopt;
  return Read();
}

void TWebClient::SendRaw(const std::string& bytes) {
  if (Await(io_, stream_, [&](auto done) { net::async_write(stream_, net::buffer(bytes), done); }))
    throw std::runtime_error("cannot send to the web door");
}

// Bytes that arrive beyond one response stay in buffer_ for the next Read.
std::optional<TWebResponse> TWebClient::Read() {
  TWebResponse response;
  if (Await(io_, stream_, [&](auto done) { http::async_read(stream_, buffer_, response, done); })) return std::nullopt;
  return response;
}

// Discards what still arrives until a read fails; an error other than the time-out counts as
// closed. The wait applies to each read anew, so with 500 ms and data after 400 ms the call can
// last 900 ms.
bool TWebClient::ClosedWithin(std::chrono::milliseconds wait) {
  std::array<char, 4096> bytes;
  for (;;) {
    const beast::error_code error =
        Await(io_, stream_, [&](auto done) { stream_.async_read_some(net::buffer(bytes), done); }, wait);
    if (error == net::error::timed_out) return false;
    if (error) return true;
  }
}

TWebSocketClient::TWebSocketClient(uint16_t port) : socket_(io_), port_(port) {
  beast::get_lowest_layer(socket_).connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
}

bool TWebSocketClient::Handshake(const std::string& origin, int* status) {
  // The stream keeps the decorator beyond this call, so it holds a copy of origin.
  socket_.set_option(websocket::stream_base::decorator([origin](websocket::request_type& request) {
    if (!origin.empty()) request.set(http::field::origin, origin);
  }));
  websocket::response_type response;
  const beast::error_code error = Await(io_, beast::get_lowest_layer(socket_), [&](auto done) {
    socket_.async_handshake(response, "127.0.0.1:" + std::to_string(port_), "/ws", done);
  });
  // When the server refuses the upgrade, response holds its HTTP answer, so a test can see a
  // status such as 403.
  if (status != nullptr) *status = static_cast<int>(response.result_int());
  return !error;
}

void TWebSocketClient::SendText(const std::string& text) {
  socket_.text(true);
  if (Await(io_, beast::get_lowest_layer(socket_), [&](auto done) { socket_.async_write(net::buffer(text), done); }))
    throw std::runtime_error("cannot send to the WebSocket");
}

void TWebSocketClient::SendBinary(const std::string& bytes) {
  // Text or binary is a lasting setting of the stream, so each send sets its own kind first.
  socket_.binary(true);
  if (Await(io_, beast::get_lowest_layer(socket_), [&](auto done) { socket_.async_write(net::buffer(bytes), done); }))
    throw std::runtime_error("cannot send to the WebSocket");
}

bool TWebSocketClient::SendEndlessFragments(std::chrono::milliseconds wait) {
  socket_.text(true);
  const auto until = std::chrono::steady_clock::now() + wait;
  bool first = true;
  while (std::chrono::steady_clock::now() < until) {
    // One byte, then empty continuation frames, none marked final: the message never ends, yet its
    // size stays at 1. The result is true once a send fails.
    const std::string part = first ? "x" : "";
    first = false;
    if (Await(io_, beast::get_lowest_layer(socket_),
              [&](auto done) { socket_.async_write_some(false, net::buffer(part), done); }))
      return true;
  }
  return false;
}

std::optional<std::string> TWebSocketClient::Receive() {
  // async_read appends to the buffer, so the previous message must go first.
  buffer_.consume(buffer_.size());
  if (Await(io_, beast::get_lowest_layer(socket_), [&](auto done) { socket_.async_read(buffer_, done); }))
    return std::nullopt;
  return beast::buffers_to_string(buffer_.data());
}

// Holds the server's code only after a Receive has taken in its close frame.
int TWebSocketClient::CloseCode() const { return socket_.reason().code; }

std::optional<std::string> TWebSocketClient::PingThenExchange(const std::string& text, bool& pong) {
  pong = false;
  socket_.control_callback([&pong](websocket::frame_type kind, std::string_view) {
    if (kind == websocket::frame_type::pong) pong = true;
  });
  std::optional<std::string> reply;
  if (!Await(io_, beast::get_lowest_layer(socket_), [&](auto done) { socket_.async_ping({}, done); })) {
    SendText(text);
    // The pong is taken on the way to the message.
    reply = Receive();
  }
  // Keeps later reads from writing to the caller's pong through the callback's reference.
  socket_.control_callback();
  return reply;
}
