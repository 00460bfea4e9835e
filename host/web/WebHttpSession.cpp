#include "web/WebHttpSession.h"

#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <algorithm>

#include "platform/CodePage.h"
#include "web/WebPageUnit.h"
#include "web/WebSocketSession.h"

namespace beast = boost::beast;
namespace http = beast::http;
using status = http::status;

namespace {

constexpr std::chrono::seconds LingerTime{2};
// The most a read takes from the socket at once, and the most the connection buffers: a whole
// head and body with room to spare; the parser's limits end a request long before.
constexpr std::size_t ReadChunk = 4096;
constexpr std::size_t BufferLimit = 64 * 1024;

constexpr std::string_view HeaderTooLarge = "The request line and header fields are too long";
constexpr std::string_view BodyTooLarge = "The body exceeds 16384 bytes";

// A JSON string of ASCII text.
std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') json.push_back('\\');
    if (static_cast<unsigned char>(c) >= 0x20) json.push_back(c);
  }
  return json + "\"";
}

// A JSON Boolean, or null when unknown.
std::string JsonFlag(const std::optional<bool>& flag) { return flag ? (*flag ? "true" : "false") : "null"; }

std::string StatusJson(const TWebDoorSettings& settings) {
  const TDeviceSeen seen = settings.DeviceSeen ? settings.DeviceSeen() : TDeviceSeen{};
  return "{\"program\": " + JsonString(settings.Program) + ", \"version\": " + JsonString(settings.Version) +
         ", \"runMode\": " + std::to_string(settings.RunMode) +
         ", \"port\": " + std::to_string(settings.TcpPort ? settings.TcpPort() : 0) +
         ", \"device\": {\"answering\": " + JsonFlag(seen.Answering) + ", \"cardSeen\": " + JsonFlag(seen.CardSeen) +
         "}}";
}

}  // namespace

TWebHttpSession::TWebHttpSession(TWebDoor::TImpl& door, boost::asio::ip::tcp::socket socket)
    : TWebSession(door), stream_(std::move(socket)), buffer_(BufferLimit) {}

void TWebHttpSession::Close() {
  // Closed already, or the stream went on to a WebSocket.
  if (closed_) return;
  closed_ = true;
  peer_.SetGone();
  boost::system::error_code ignored;
  stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
  stream_.close();
}

bool TWebHttpSession::Idle() const { return waiting_ && !closed_; }

bool TWebHttpSession::ReadingAhead() const { return busy_ && buffer_.size() > 0 && !closed_; }

void TWebHttpSession::SendReply(std::string reply) {
  if (!reply_) reply_ = std::move(reply);
}

void TWebHttpSession::WaitForRequest() {
  if (closed_) return;
  busy_ = false;
  parser_.emplace();
  parser_->header_limit(static_cast<std::uint32_t>(door_.Settings.Limits.HeaderSize));
  parser_->body_limit(MaxRequestLength);
  origin_.clear();
  if (buffer_.size() > 0) {
    ReadHeader();
    return;
  }
  waiting_ = true;
  RestartRead();
}

void TWebHttpSession::RestartRead() {
  // A read that watched the peer during a request has no deadline: it is ended and made again
  // with the one that holds now.
  if (reading_) {
    boost::system::error_code ignored;
    stream_.socket().cancel(ignored);
    return;
  }
  ReadMore();
}

void TWebHttpSession::ReadMore() {
  if (reading_ || closed_) return;
  const std::size_t room = std::min<std::size_t>(ReadChunk, buffer_.max_size() - buffer_.size());
  if (room == 0) return;
  // Until a request begins, a new connection has a short time, a kept-alive one the idle time;
  // while a request is carried out, however long the device takes; after the last answer, a
  // moment to take what the client still sends.
  const TWebLimits& limits = door_.Settings.Limits;
  if (lingering_)
    stream_.expires_after(LingerTime);
  else if (busy_)
    stream_.expires_never();
  else
    stream_.expires_after(served_ ? limits.IdleDeadline : limits.FirstRequestDeadline);
  reading_ = true;
  stream_.async_read_some(buffer_.prepare(room), [self = shared_from_this()](beast::error_code error, std::size_t n) {
    self->reading_ = false;
    if (error == boost::asio::error::operation_aborted && !self->closed_) return self->ReadMore();
    // The peer closed or broke the connection, or the deadline ran out: a request being carried
    // out for it is not carried out any more (Close tells its handler).
    if (error) return self->Close();
    self->buffer_.commit(n);
    self->OnBytes();
  });
}

void TWebHttpSession::OnBytes() {
  if (lingering_) {
    buffer_.consume(buffer_.size());
    return ReadMore();
  }
  // Bytes of a next request while this one is carried out wait for its answer; the peer is
  // plainly still there.
  if (busy_) return;
  waiting_ = false;
  LastActive = std::chrono::steady_clock::now();
  ReadHeader();
}

void TWebHttpSession::ReadHeader() {
  stream_.expires_after(door_.Settings.Limits.RequestDeadline);
  http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code error, std::size_t n) {
    if (error == http::error::header_limit)
      return self->Refuse(status::request_header_fields_too_large, HeaderTooLarge);
    // A Content-Length over the limit is seen with the header; so is one that no integer holds
    // (2^64 or more, negative).
    if (error == http::error::body_limit || error == http::error::bad_content_length)
      return self->Refuse(status::payload_too_large, BodyTooLarge);
    if (error) return self->Close();
    self->OnHeader(n);
  });
}

void TWebHttpSession::OnHeader(std::size_t headerSize) {
  // The parser's own limit may let a head of many fields pass a little over it.
  if (headerSize > door_.Settings.Limits.HeaderSize)
    return Refuse(status::request_header_fields_too_large, HeaderTooLarge);
  const auto& request = parser_->get();
  // Two Host or two Origin fields: no browser sends that, and either could be the one judged.
  if (request.count(http::field::host) > 1 || request.count(http::field::origin) > 1)
    return Refuse(status::bad_request, "The request has two Host or two Origin header fields");
  // Before anything else: a page that reached the door under a name of its own (DNS rebinding)
  // gets nothing.
  if (!door_.Access->HostAllowed(request[http::field::host]))
    return Refuse(status::forbidden, "Host must be 127.0.0.1, localhost or [::1] with the door's port");
  if (const auto origin = request.find(http::field::origin); origin != request.end()) {
    if (!door_.Access->OriginAllowed(origin->value())) {
      door_.LogRefusedOrigin(origin->value());
      return Refuse(status::forbidden, "The page's origin is not listed in WebOrigins of the program's Option.ini");
    }
    origin_ = std::string(origin->value());
  }
  const std::string_view target = request.target();
  if (beast::websocket::is_upgrade(request) && target.substr(0, target.find('?')) == "/ws") {
    closed_ = true;
    std::make_shared<TWebSocketSession>(door_, std::move(stream_))->Run(parser_->release());
    return;
  }
  // A browser sends a length with every body; a chunked body (with its trailers and chunk
  // extensions) is refused unread.
  if (request.count(http::field::transfer_encoding) > 0)
    return Refuse(status::length_required, "A chunked body is not taken: send the body with Content-Length");
  http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code error, std::size_t) {
    if (error == http::error::body_limit) return self->Refuse(status::payload_too_large, BodyTooLarge);
    if (error) return self->Close();
    self->OnRequest();
  });
}

void TWebHttpSession::OnRequest() {
  served_ = true;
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
    TResponse response = Problem(status::method_not_allowed, "This path takes " +
                                                                 std::string(http::to_string(allowed)) + " only");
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
    if (!door_.Settings.Photo) return Send(Problem(status::not_found, "This program has no card photo"));
    return method == http::verb::post ? ServePhoto() : notAllowed(http::verb::post);
  }
  if (path == "/status") {
    return answer(http::verb::get, "application/json", StatusJson(door_.Settings));
  }
  if (path == "/ws") {
    if (method != http::verb::get) return notAllowed(http::verb::get);
    TResponse response = Problem(status::upgrade_required, "GET /ws opens a WebSocket: send the WebSocket handshake");
    response.set(http::field::upgrade, "websocket");
    return Send(std::move(response));
  }
  if (path == "/") return answer(http::verb::get, "text/html; charset=utf-8", std::string(WebPage()));
  Send(Problem(status::not_found, "No such path"));
}

void TWebHttpSession::BeginCarrying() {
  busy_ = true;
  // The read goes on meanwhile and sees the peer leave.
  if (buffer_.size() == 0) ReadMore();
}

void TWebHttpSession::ServeRequest(const std::string& body) {
  BeginCarrying();
  reply_.reset();
  MarkRequestWhole();
  const bool started = door_.Call(body, shared_from_this(), [self = shared_from_this()] {
    if (self->closed_) return;
    // As on the TCP port, where the connection would close without a reply: 422, and the log
    // line of why.
    if (!self->reply_)
      return self->Send(self->Problem(status::unprocessable_entity,
                                      "The program could not read the request and has no reply for it; its log says "
                                      "what (a missing child, bytes that are not UTF-8, a date)"));
    TResponse response = self->Response(status::ok);
    response.set(http::field::content_type, "application/xml; charset=utf-8");
    response.body() = std::move(*self->reply_);
    self->Send(std::move(response));
  });
  if (!started) Close();
}

void TWebHttpSession::ServePhoto() {
  // A guest's photo goes only to a page of a listed origin (or the door's own), never to
  // whatever local program asks.
  if (origin_.empty())
    return Send(
        Problem(status::forbidden, "The card photo goes only to a page of an allowed origin (a request with Origin)"));
  BeginCarrying();
  // Why the photo could not be read (out of descriptors, for instance): that is no answer that
  // no card was read. Written on the handler thread, read on the network's thread after it.
  auto failure = std::make_shared<std::string>();
  const auto readPhoto = [photo = door_.Settings.Photo, failure]() -> std::optional<std::string> {
    try {
      return photo();
    } catch (const std::exception& error) {
      *failure = error.what();
      return std::nullopt;
    }
  };
  const bool started = door_.Run(readPhoto, [self = shared_from_this(), failure](std::optional<std::string> photo) {
    if (self->closed_) return;
    if (!failure->empty()) {
      self->door_.Log("Web door answered POST /photo with 500: " + *failure);
      return self->Send(self->Problem(status::internal_server_error, "The card photo could not be read; try again"));
    }
    if (!photo || photo->empty())
      return self->Send(self->Problem(status::not_found, "No card was read in the last 60 seconds"));
    static const std::string served = Utf8ToAnsi(u8"网页取得证件照片: ");
    self->door_.Log(served + self->origin_);
    TResponse response = self->Response(status::ok);
    response.set(http::field::content_type, "image/bmp");
    response.body() = std::move(*photo);
    self->Send(std::move(response));
  });
  if (!started) Close();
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
  // No site may show the door's page, or any answer, inside a frame of its own (clickjacking).
  response.set("X-Frame-Options", "DENY");
  response.set("Content-Security-Policy", "frame-ancestors 'none'");
  return response;
}

void TWebHttpSession::Send(TResponse response) {
  response.prepare_payload();
  sending_ = std::make_shared<TResponse>(std::move(response));
  stream_.expires_after(door_.Settings.Limits.WriteDeadline);
  http::async_write(stream_, *sending_, [self = shared_from_this()](beast::error_code error, std::size_t) {
    const bool keepAlive = self->sending_->keep_alive();
    self->sending_.reset();
    if (error) return self->Close();
    if (!keepAlive) return self->Linger();
    self->WaitForRequest();
  });
}

TWebHttpSession::TResponse TWebHttpSession::Problem(status code, std::string_view detail, bool closing) const {
  TResponse response = Response(code, closing);
  response.set(http::field::content_type, "application/problem+json");
  response.body() = "{\"type\": \"about:blank\", \"title\": " + JsonString(http::obsolete_reason(code)) +
                    ", \"status\": " + std::to_string(static_cast<unsigned>(code)) + ", \"detail\": " + JsonString(detail) +
                    "}";
  return response;
}

void TWebHttpSession::Refuse(status code, std::string_view detail) { Send(Problem(code, detail, /*closing=*/true)); }

void TWebHttpSession::Linger() {
  lingering_ = true;
  boost::system::error_code ignored;
  stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
  buffer_.consume(buffer_.size());
  RestartRead();
}
