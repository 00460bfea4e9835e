#include "web/WebHttpSession.h"

#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <array>
#include <fstream>
#include <iterator>

#include "web/WebPageUnit.h"
#include "web/WebSocketSession.h"

namespace beast = boost::beast;
namespace http = beast::http;
using status = http::status;

namespace {

constexpr std::chrono::seconds LingerTime{2};

// A JSON string of ASCII text.
std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') json.push_back('\\');
    if (static_cast<unsigned char>(c) >= 0x20) json.push_back(c);
  }
  return json + "\"";
}

}  // namespace

TWebHttpSession::TWebHttpSession(TWebDoor::TImpl& door, boost::asio::ip::tcp::socket socket)
    : TWebSession(door), stream_(std::move(socket)) {}

void TWebHttpSession::Close() {
  // Closed already, or the stream went on to a WebSocket.
  if (closed_) return;
  closed_ = true;
  boost::system::error_code ignored;
  stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
  stream_.close();
}

void TWebHttpSession::WaitForRequest() {
  if (closed_) return;
  parser_.emplace();
  parser_->header_limit(static_cast<std::uint32_t>(door_.Settings.Limits.HeaderSize));
  origin_.clear();
  if (buffer_.size() > 0) {
    ReadHeader();
    return;
  }
  // Between requests the idle deadline holds; from a request's first byte, the request's.
  stream_.expires_after(door_.Settings.Limits.IdleDeadline);
  stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code error, std::size_t n) {
    if (error) return self->Close();
    self->buffer_.commit(n);
    self->ReadHeader();
  });
}

void TWebHttpSession::ReadHeader() {
  stream_.expires_after(door_.Settings.Limits.RequestDeadline);
  http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code error, std::size_t) {
    if (error == http::error::header_limit) return self->Refuse(status::request_header_fields_too_large);
    if (error) return self->Close();
    self->OnHeader();
  });
}

void TWebHttpSession::OnHeader() {
  const auto& request = parser_->get();
  // Before anything else: a page that reached the door under a name of its own (DNS rebinding)
  // gets nothing.
  if (!door_.Access->HostAllowed(request[http::field::host])) return Refuse(status::forbidden);
  if (const auto origin = request.find(http::field::origin); origin != request.end()) {
    if (!door_.Access->OriginAllowed(origin->value())) {
      door_.LogRefusedOrigin(origin->value());
      return Refuse(status::forbidden);
    }
    origin_ = std::string(origin->value());
  }
  const std::string_view target = request.target();
  if (beast::websocket::is_upgrade(request) && target.substr(0, target.find('?')) == "/ws") {
    std::make_shared<TWebSocketSession>(door_, std::move(stream_))->Run(parser_->release());
    closed_ = true;
    return;
  }
  if (const auto length = parser_->content_length(); length && *length > MaxRequestLength)
    return Refuse(status::payload_too_large);
  parser_->body_limit(MaxRequestLength);
  http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code error, std::size_t) {
    if (error == http::error::body_limit) return self->Refuse(status::payload_too_large);
    if (error) return self->Close();
    self->OnRequest();
  });
}

void TWebHttpSession::OnRequest() {
  const auto& request = parser_->get();
  const std::string_view target = request.target();
  const std::string_view path = target.substr(0, target.find('?'));
  const http::verb method = request.method();
  if (method == http::verb::options) {
    // The preflight of a page's fetch: what it may send, for how long it may remember that.
    TResponse response = Response(status::no_content);
    response.set(http::field::access_control_allow_methods, "POST");
    response.set(http::field::access_control_allow_headers, "Content-Type");
    response.set(http::field::access_control_max_age, "600");
    // Older Chrome asks before a public page may call a private address.
    if (!origin_.empty() && request["Access-Control-Request-Private-Network"] == "true")
      response.set("Access-Control-Allow-Private-Network", "true");
    return Send(std::move(response));
  }
  const auto notAllowed = [&](http::verb allowed) {
    TResponse response = Response(status::method_not_allowed);
    response.set(http::field::allow, std::string(http::to_string(allowed)) + ", OPTIONS");
    Send(std::move(response));
  };
  // A fixed answer to the one method the path takes.
  const auto answer = [&](http::verb allowed, std::string_view type, std::string body) {
    if (method != allowed) return notAllowed(allowed);
    TResponse response = Response(status::ok);
    response.set(http::field::content_type, type);
    response.body() = std::move(body);
    Send(std::move(response));
  };
  if (path == "/request") return method == http::verb::post ? ServeRequest(request.body()) : notAllowed(http::verb::post);
  if (path == "/photo") {
    if (door_.Settings.PhotoFile.empty()) return Send(Response(status::not_found));
    return method == http::verb::post ? ServePhoto() : notAllowed(http::verb::post);
  }
  if (path == "/status") {
    const TWebDoorSettings& settings = door_.Settings;
    return answer(http::verb::get, "application/json",
                "{\"program\": " + JsonString(settings.Program) + ", \"version\": " + JsonString(settings.Version) +
                    ", \"runMode\": " + std::to_string(settings.RunMode) +
                    ", \"port\": " + std::to_string(settings.TcpPort ? settings.TcpPort() : 0) + "}");
  }
  if (path == "/ws") {
    if (method != http::verb::get) return notAllowed(http::verb::get);
    TResponse response = Response(status::upgrade_required);
    response.set(http::field::upgrade, "websocket");
    return Send(std::move(response));
  }
  if (path == "/") return answer(http::verb::get, "text/html; charset=utf-8", std::string(WebPage()));
  Send(Response(status::not_found));
}

void TWebHttpSession::ServeRequest(const std::string& body) {
  door_.Call(body, stream_.socket().native_handle(), [self = shared_from_this()](std::optional<std::string> reply) {
    if (self->closed_) return;
    // As on the TCP port, where the connection would close without a reply: 422, no body.
    TResponse response = self->Response(reply ? status::ok : status::unprocessable_entity);
    if (reply) {
      response.set(http::field::content_type, "application/xml; charset=utf-8");
      response.body() = std::move(*reply);
    }
    self->Send(std::move(response));
  });
}

void TWebHttpSession::ServePhoto() {
  std::ifstream file(door_.Settings.PhotoFile, std::ios::binary);
  std::string photo((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!file.is_open() || photo.empty()) return Send(Response(status::not_found));
  TResponse response = Response(status::ok);
  response.set(http::field::content_type, "image/bmp");
  response.body() = std::move(photo);
  Send(std::move(response));
}

TWebHttpSession::TResponse TWebHttpSession::Response(status code, bool closing) const {
  // A request whose header could not be read may have no version yet.
  TResponse response(code, parser_->get().version() == 10 ? 10 : 11);
  response.keep_alive(!closing && parser_->get().keep_alive());
  // A page of an allowed origin may read the answer; no credentials are ever allowed.
  if (!origin_.empty()) {
    response.set(http::field::access_control_allow_origin, origin_);
    response.set(http::field::vary, "Origin");
  }
  response.set(http::field::cache_control, "no-store");
  response.set("X-Content-Type-Options", "nosniff");
  return response;
}

void TWebHttpSession::Send(TResponse response) {
  response.prepare_payload();
  sending_ = std::make_shared<TResponse>(std::move(response));
  stream_.expires_after(door_.Settings.Limits.RequestDeadline);
  http::async_write(stream_, *sending_, [self = shared_from_this()](beast::error_code error, std::size_t) {
    const bool keepAlive = self->sending_->keep_alive();
    self->sending_.reset();
    if (error) return self->Close();
    if (!keepAlive) return self->Linger();
    self->WaitForRequest();
  });
}

void TWebHttpSession::Refuse(status code) { Send(Response(code, /*closing=*/true)); }

void TWebHttpSession::Linger() {
  boost::system::error_code ignored;
  stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
  stream_.expires_after(LingerTime);
  Drain(std::make_shared<std::array<char, 4096>>());
}

void TWebHttpSession::Drain(std::shared_ptr<std::array<char, 4096>> discard) {
  stream_.async_read_some(boost::asio::buffer(*discard),
                          [self = shared_from_this(), discard](beast::error_code error, std::size_t) {
                            if (error) return self->Close();
                            self->Drain(discard);
                          });
}
