// load_client: measures the running service as a crowd of PMS clients sees it. Each of
// CLIENTS threads sends REQUESTS requests one after another and times each exchange; prints
// throughput and latency percentiles. Through the TCP port (--door tcp, the default) each request
// has a connection of its own, as the protocol wants; through the web door each client keeps one
// connection for all its requests: kept alive for POST /request (--door http), or one WebSocket
// (--door ws). With --expect-reply, a reply whose bytes differ from TEXT counts as unanswered.
//
//   load_client [--host HOST] [--port PORT] [--door tcp|http|ws] [--clients N] [--requests N]
//               [--request TEXT] [--expect-reply TEXT]
//
// The loop is bounded by the counts given; it talks only to the address given (127.0.0.1 by
// default).
#include <boost/asio.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

struct TSettings {
  std::string Host = "127.0.0.1";
  std::string Port = "8885";
  std::string Door = "tcp";
  int Clients = 8;
  int Requests = 100;
  std::string Request = "<GetGuest/>";
  std::optional<std::string> ExpectedReply;
};

bool Parse(int argc, char** argv, TSettings& settings) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--host") settings.Host = value;
    else if (name == "--port") settings.Port = value;
    else if (name == "--door") settings.Door = value;
    else if (name == "--clients") settings.Clients = std::stoi(value);
    else if (name == "--requests") settings.Requests = std::stoi(value);
    else if (name == "--request") settings.Request = value;
    else if (name == "--expect-reply") settings.ExpectedReply = value;
    else return false;
  }
  return argc % 2 == 1 && settings.Clients > 0 && settings.Requests > 0 &&
         (settings.Door == "tcp" || settings.Door == "http" || settings.Door == "ws");
}

using TEndpoints = boost::asio::ip::tcp::resolver::results_type;
// One client's exchange: sends the request, gives the reply; none when there was none.
using TExchange = std::function<std::optional<std::string>()>;

// One request and its reply over a connection of its own.
TExchange TcpClient(boost::asio::io_context& context, const TEndpoints& endpoints, const TSettings& settings) {
  return [&context, &endpoints, frame = settings.Request + std::string(1, '\0')]() -> std::optional<std::string> {
    boost::asio::ip::tcp::socket socket(context);
    boost::asio::connect(socket, endpoints);
    boost::asio::write(socket, boost::asio::buffer(frame));
    std::string reply;
    boost::system::error_code error;
    const std::size_t length = boost::asio::read_until(socket, boost::asio::dynamic_buffer(reply), '\0', error);
    if (error || length == 0) return std::nullopt;
    return reply.substr(0, length - 1);
  };
}

// POST /request on one kept-alive connection.
TExchange HttpClient(boost::asio::io_context& context, const TEndpoints& endpoints, const TSettings& settings) {
  namespace http = boost::beast::http;
  auto socket = std::make_shared<boost::asio::ip::tcp::socket>(context);
  boost::asio::connect(*socket, endpoints);
  auto request = std::make_shared<http::request<http::string_body>>(http::verb::post, "/request", 11);
  request->set(http::field::host, settings.Host + ":" + settings.Port);
  request->body() = settings.Request;
  request->prepare_payload();
  return [socket, request, buffer = std::make_shared<boost::beast::flat_buffer>()]() -> std::optional<std::string> {
    http::write(*socket, *request);
    http::response<http::string_body> response;
    http::read(*socket, *buffer, response);
    if (response.result() != http::status::ok) return std::nullopt;
    return response.body();
  };
}

// One text message each way on one WebSocket.
TExchange WebSocketClient(boost::asio::io_context& context, const TEndpoints& endpoints, const TSettings& settings) {
  namespace websocket = boost::beast::websocket;
  auto socket = std::make_shared<websocket::stream<boost::asio::ip::tcp::socket>>(context);
  boost::asio::connect(socket->next_layer(), endpoints);
  socket->handshake(settings.Host + ":" + settings.Port, "/ws");
  socket->text(true);
  return [socket, request = settings.Request]() -> std::optional<std::string> {
    socket->write(boost::asio::buffer(request));
    boost::beast::flat_buffer buffer;
    socket->read(buffer);
    return boost::beast::buffers_to_string(buffer.data());
  };
}

double Percentile(std::vector<double>& sorted, double fraction) {
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
  return sorted[index];
}

}  // namespace

int main(int argc, char** argv) {
  TSettings settings;
  try {
    if (!Parse(argc, argv, settings)) throw std::invalid_argument("bad arguments");
  } catch (const std::exception&) {
    std::cerr << "usage: load_client [--host HOST] [--port PORT] [--door tcp|http|ws] [--clients N] [--requests N]"
                 " [--request TEXT] [--expect-reply TEXT]\n";
    return 2;
  }

  std::mutex lock;
  std::vector<double> latenciesMs;
  int failures = 0;
  const auto start = TClock::now();
  std::vector<std::thread> clients;
  for (int c = 0; c < settings.Clients; ++c) {
    clients.emplace_back([&] {
      boost::asio::io_context context;
      const auto endpoints = boost::asio::ip::tcp::resolver(context).resolve(settings.Host, settings.Port);
      std::vector<double> mine;
      int myFailures = 0;
      TExchange exchange;
      try {
        exchange = settings.Door == "http" ? HttpClient(context, endpoints, settings)
                   : settings.Door == "ws" ? WebSocketClient(context, endpoints, settings)
                                           : TcpClient(context, endpoints, settings);
      } catch (const std::exception&) {
        // A client that cannot connect counts every request of its own as unanswered.
      }
      for (int r = 0; r < settings.Requests; ++r) {
        const auto begin = TClock::now();
        bool answered = false;
        try {
          if (exchange) {
            const std::optional<std::string> reply = exchange();
            answered = reply && (!settings.ExpectedReply || *reply == *settings.ExpectedReply);
          }
        } catch (const std::exception&) {
        }
        if (!answered) ++myFailures;
        mine.push_back(std::chrono::duration<double, std::milli>(TClock::now() - begin).count());
      }
      std::lock_guard guard(lock);
      latenciesMs.insert(latenciesMs.end(), mine.begin(), mine.end());
      failures += myFailures;
    });
  }
  for (auto& client : clients) client.join();
  const double seconds = std::chrono::duration<double>(TClock::now() - start).count();

  std::sort(latenciesMs.begin(), latenciesMs.end());
  std::printf("clients %d, requests %zu, unanswered %d, %.3f s, %.1f requests/s\n", settings.Clients,
              latenciesMs.size(), failures, seconds, static_cast<double>(latenciesMs.size()) / seconds);
  std::printf("latency ms: p50 %.3f, p90 %.3f, p99 %.3f, max %.3f\n", Percentile(latenciesMs, 0.5),
              Percentile(latenciesMs, 0.9), Percentile(latenciesMs, 0.99), latenciesMs.back());
  return failures == 0 ? 0 : 1;
}
