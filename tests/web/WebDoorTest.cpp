// The web door over real sockets on loopback, with a handler that a test scripts: who may call,
// the statuses, the preflight, the WebSocket, the limits, and stopping.
#include "web/WebDoorUnit.h"

#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#ifndef _WIN32
#include "DescriptorDrought.h"
#endif
#include "PmsTestClient.h"
#include "WebTestClient.h"
#include "platform/CodePage.h"
#include "platform/DeviceLock.h"

namespace http = boost::beast::http;

namespace {

const std::string ListedOrigin = "http://127.0.0.1:3000";

// What the scripted handler did, shared by the handlers of one door.
struct TScript {
  // Atomic because tests poll it without Lock while handlers raise it.
  std::atomic<int> Calls = 0;
  std::mutex Lock;
  std::condition_variable Released;
  // Guarded by Lock, as are the two lists of this struct.
  bool Release = false;
  std::vector<std::string> Requests;
  // The device: "hold" keeps it until released; "device" uses it once its page is still there.
  TDeviceLock Device;
  // The requests that got the device, in the order in which they got it.
  std::vector<std::string> DeviceCalls;

  // Release stays true, so a "block" or "hold" that comes later does not wait at all. It is set
  // under Lock so that a handler between its check and its sleep cannot miss the wake-up, and all
  // are notified because several handlers may be waiting.
  void Unblock() {
    {
      const std::lock_guard guard(Lock);
      Release = true;
    }
    Released.notify_all();
  }
};

// Answers "<R>" + request + "</R>"; "none" gets no reply, "fail" fails, "block" waits until the
// test releases it.
class TScriptedHandler : public TMessageHandler {
 public:
  // Keeps a reference, so the script has to outlive the handler.
  explicit TScriptedHandler(TScript& script) : script_(script) {}

  void Handle(TConnection& connection, const std::u16string& request) override {
    ++script_.Calls;
    const std::string text = Utf16ToUtf8(request);
    {
      const std::lock_guard guard(script_.Lock);
      script_.Requests.push_back(text);
    }
    if (text == "none") return;
    if (text == "hold" || text.starts_with("device")) {
      const auto device = script_.Device.ForCardCall([&connection] { return !connection.PeerClosed(); });
      {
        const std::lock_guard guard(script_.Lock);
        script_.DeviceCalls.push_back(text);
      }
      if (text == "hold") {
        std::unique_lock guard(script_.Lock);
        script_.Released.wait(guard, [this] { return script_.Release; });
      }
    }
    if (text == "fail") throw std::runtime_error("device gone");
    if (text == "unreadable") throw EUnreadableRequest("child 4: no such child");
    if (text == "block") {
      std::unique_lock guard(script_.Lock);
      script_.Released.wait(guard, [this] { return script_.Release; });
    }
    SendReply(connection, "<R>" + text + "</R>");
  }

 private:
  TScript& script_;
};

struct TDoorUnderTest {
  explicit TDoorUnderTest(TWebLimits limits = {}, uint16_t port = 0,
                          std::function<std::optional<std::string>()> photo = nullptr,
                          std::size_t handlerThreads = TOwnedThreads::DefaultMaxThreads)
      : Network(handlerThreads),
        Door(Network, TWebDoorSettings{.Port = port,
                              .Origins = {ListedOrigin},
                              .NewHandler = [this] { return std::make_unique<TScriptedHandler>(Script); },
                              .Photo = std::move(photo),
                              .Program = "ZRD700KTest",
                              .Version = "1.0.0.2",
                              .RunMode = 2,
                              .TcpPort = [] { return uint16_t(8885); },
                              .DeviceSeen = [] { return TDeviceSeen{.Answering = true, .CardSeen = false}; },
                              .WriteLog =
                                  [this](const std::string& line) {
                                    const std::lock_guard guard(LogLock);
                                    Log.push_back(AnsiToUtf8(line));
                                  },
                              .Limits = limits}) {}

  // Gives a copy made under the lock, so the caller can go through it while the door goes on
  // logging.
  std::vector<std::string> LogLines() {
    const std::lock_guard guard(LogLock);
    return Log;
  }

  uint16_t Port() const { return Door.Port(); }
  std::string OwnOrigin() const { return "http://127.0.0.1:" + std::to_string(Door.Port()); }

  TScript Script;
  std::mutex LogLock;
  std::vector<std::string> Log;
  TNetworkCore Network;
  // Declared last on purpose: members are destroyed in reverse order, so the door goes before the
  // script, the log and the lock that its callbacks use.
  TWebDoor Door;
};

// Each test gets a door of its own, so the call count and the log start empty and can be compared
// exactly.
class WebDoor : public testing::Test {
 protected:
  // Start binds the port, so the requests of a test, which need the port number, can be built only
  // after it.
  void SetUp() override { door_.Door.Start(); }

  // One connection for one request; it closes on return.
  std::optional<TWebResponse> Exchange(TWebRequest request) {
    TWebClient client(door_.Port());
    return client.Exchange(std::move(request));
  }

  TDoorUnderTest door_;
};

// --- who may call -----------------------------------------------------------------------------

struct TAccessCase {
  const char* Name;
  std::string Host;    // "" : the door's own 127.0.0.1:<port>; "-": none
  std::string Origin;  // "" : none; "own": the door's own
  unsigned Status;
  bool Served;
  // Empty means that the log has to stay empty, not merely that no particular line is expected.
  std::string LogLine;
};

// WebDoor already is a testing::Test, so the parameter comes in through WithParamInterface.
// TestWithParam would bring a second Test base.
class WebDoorAccess : public WebDoor, public testing::WithParamInterface<TAccessCase> {};

TEST_P(WebDoorAccess, ChecksHostThenOrigin) {
  const TAccessCase& access = GetParam();
  const std::string origin = access.Origin == "own" ? door_.OwnOrigin() : access.Origin;
  TWebRequest request = WebRequest(http::verb::post, "/request", door_.Port(), origin, "card");
  if (access.Host == "-")
    request.erase(http::field::host);
  else if (!access.Host.empty())
    request.set(http::field::host, access.Host + ":" + std::to_string(door_.Port()));
  const auto response = Exchange(request);
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->result_int(), access.Status);
  EXPECT_EQ(door_.Script.Calls.load(), access.Served ? 1 : 0);
  if (access.Served) {
    EXPECT_EQ(response->body(), "<R>card</R>");
    EXPECT_EQ((*response)[http::field::access_control_allow_origin], origin);
  } else {
    // The reason, for whoever reads the refusal; no CORS header lets a page read it.
    EXPECT_EQ((*response)[http::field::content_type], "application/problem+json");
    EXPECT_EQ(response->count(http::field::access_control_allow_origin), 0u);
    EXPECT_EQ(response->count(http::field::access_control_allow_methods), 0u);
  }
  EXPECT_EQ(response->count(http::field::access_control_allow_credentials), 0u);
  const std::vector<std::string> logLines =
      access.LogLine.empty() ? std::vector<std::string>{} : std::vector<std::string>{access.LogLine};
  EXPECT_EQ(door_.LogLines(), logLines);
}

// RebindingHost sends the listed origin and is still refused, and without a log line: the Host is
// judged first, and only a refused Origin is logged. The names around localhost show that neither
// a matching beginning nor a matching end is enough.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebDoorAccess,
    testing::Values(TAccessCase{"LocalProgram", "", "", 200, true, ""},
                    TAccessCase{"LocalProgramByName", "localhost", "", 200, true, ""},
                    TAccessCase{"OwnPage", "", "own", 200, true, ""},
                    TAccessCase{"ListedOrigin", "", ListedOrigin, 200, true, ""},
                    TAccessCase{"UnlistedOrigin", "", "https://evil.example", 403, false,
                                "拒绝网页来源: https://evil.example"},
                    TAccessCase{"ListedOriginOtherPort", "", "http://127.0.0.1:3001", 403, false,
                                "拒绝网页来源: http://127.0.0.1:3001"},
                    TAccessCase{"NullOrigin", "", "null", 403, false, "拒绝网页来源: null"},
                    TAccessCase{"RebindingHost", "evil.example", ListedOrigin, 403, false, ""},
                    TAccessCase{"RebindingHostWithoutOrigin", "evil.example", "", 403, false, ""},
                    TAccessCase{"SubdomainOfLocalhost", "evil.localhost", "", 403, false, ""},
                    TAccessCase{"NameEndingInLocalhost", "xlocalhost", "", 403, false, ""},
                    TAccessCase{"LocalhostAsSubdomain", "localhost.evil.example", "", 403, false, ""},
                    TAccessCase{"NoHost", "-", "", 403, false, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

// The two escapes are the two UTF-8 bytes of one accented letter. Each byte outside printable
// ASCII becomes one question mark, so two of them stand before "vil.cn". This keeps a page from
// writing control characters or broken text into the log.
TEST_F(WebDoor, ARefusedOriginIsLoggedInPrintableAsciiOnly) {
  const auto response = Exchange(WebRequest(http::verb::post, "/request", door_.Port(), "https://\xC3\xA9vil.cn"));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->result(), http::status::forbidden);
  EXPECT_EQ(door_.LogLines(), std::vector<std::string>{"拒绝网页来源: https://??vil.cn"});
}

struct TPreflightCase {
  const char* Name;
  std::string Origin;
  // Whether the request carries the browser's question about reaching a private network from a
  // public page.
  bool AsksPrivateNetwork;
  unsigned Status;
};

class WebDoorPreflight : public WebDoor, public testing::WithParamInterface<TPreflightCase> {};

// Sends what a browser sends before a cross-origin POST. One set of expectations serves both
// outcomes: with 403 each grant has to be missing, with 204 each has to be there.
TEST_P(WebDoorPreflight, AnswersAllowedOriginsOnly) {
  const TPreflightCase& preflight = GetParam();
  TWebRequest request = WebRequest(http::verb::options, "/request", door_.Port(), preflight.Origin);
  // These two fields are what makes an OPTIONS request a preflight.
  request.set(http::field::access_control_request_method, "POST");
  request.set(http::field::access_control_request_headers, "content-type");
  if (preflight.AsksPrivateNetwork) request.set("Access-Control-Request-Private-Network", "true");
  const auto response = Exchange(request);
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->result_int(), preflight.Status);
  // Derived from the expected status, so the checks below need no further column in the table.
  const bool allowed = preflight.Status == 204;
  EXPECT_EQ((*response)[http::field::access_control_allow_origin], allowed ? preflight.Origin : "");
  // The answer depends on the Origin, and Vary keeps a cache from giving one origin's grant to
  // another.
  EXPECT_EQ((*response)[http::field::vary], allowed ? "Origin" : "");
  EXPECT_EQ((*response)[http::field::access_control_allow_methods], allowed ? "POST" : "");
  EXPECT_EQ((*response)[http::field::access_control_allow_headers], allowed ? "Content-Type" : "");
  EXPECT_EQ(response->count(http::field::access_control_max_age), allowed ? 1u : 0u);
  // Counted rather than read, because an empty text would not tell a missing field from an empty
  // one. The grant is given only when the request asked for it.
  EXPECT_EQ(response->count("Access-Control-Allow-Private-Network"), allowed && preflight.AsksPrivateNetwork ? 1u : 0u);
  if (allowed && preflight.AsksPrivateNetwork) {
    EXPECT_EQ((*response)["Access-Control-Allow-Private-Network"], "true");
  }
  EXPECT_EQ(response->count(http::field::access_control_allow_credentials), 0u);
  // A preflight is only a question, so it does not reach the handler even when it is allowed.
  EXPECT_EQ(door_.Script.Calls.load(), 0);
}

// The unlisted case also asks for the private network, so the refusal is tested against that grant
// too.
INSTANTIATE_TEST_SUITE_P(Cases, WebDoorPreflight,
                         testing::Values(TPreflightCase{"Listed", ListedOrigin, false, 204},
                                         TPreflightCase{"ListedAsksPrivateNetwork", ListedOrigin, true, 204},
                                         TPreflightCase{"Unlisted", "https://evil.example", true, 403}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Without an Origin there is no page to grant anything to. Such a caller counts as a local program
// elsewhere, so this makes sure that the absence of an Origin does not pass for an allowed one
// here.
TEST_F(WebDoor, APreflightWithoutOriginIsNotGrantedThePrivateNetwork) {
  TWebRequest request = WebRequest(http::verb::options, "/request", door_.Port());
  request.set(http::field::access_control_request_method, "POST");
  request.set("Access-Control-Request-Private-Network", "true");
  const auto response = Exchange(request);
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->count("Access-Control-Allow-Private-Network"), 0u);
  EXPECT_EQ(response->count(http::field::access_control_allow_origin), 0u);
  EXPECT_EQ(door_.Script.Calls.load(), 0);
}

// --- statuses --------------------------------------------------------------------------------

struct TStatusCase {
  const char* Name;
  http::verb Method;
  std::string Target;
  std::string Body;
  unsigned Status;
  // How often the handler may have run: 0 shows that the door answered by itself.
  int Calls;
  std::string ResponseBody;
};

class WebDoorStatus : public WebDoor, public testing::WithParamInterface<TStatusCase> {};

TEST_P(WebDoorStatus, AnswersAsTheTcpPortWould) {
  const TStatusCase& status = GetParam();
  const auto response = Exchange(WebRequest(status.Method, status.Target, door_.Port(), "", status.Body));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->result_int(), status.Status);
  EXPECT_EQ(door_.Script.Calls.load(), status.Calls);
  if (status.Status < 400) {
    EXPECT_EQ(response->body(), status.ResponseBody);
    return;
  }
  // A refusal says why, for the page: the case's text is the reason's detail.
  EXPECT_EQ((*response)[http::field::content_type], "application/problem+json");
  const std::string title(http::obsolete_reason(response->result()));
  EXPECT_EQ(response->body(), R"({"type": "about:blank", "title": ")" + title + R"(", "status": )" +
                                  std::to_string(status.Status) + R"(, "detail": ")" + status.ResponseBody + R"("})");
}

const std::string Longest(MaxRequestLength, 'x');
const std::string Unread =
    "The program could not read the request and has no reply for it; its log says what (a missing child, bytes "
    "that are not UTF-8, a date)";

INSTANTIATE_TEST_SUITE_P(
    Cases, WebDoorStatus,
    testing::Values(
        TStatusCase{"Reply", http::verb::post, "/request", "card", 200, 1, "<R>card</R>"},
        TStatusCase{"WithQuery", http::verb::post, "/request?x=1", "card", 200, 1, "<R>card</R>"},
        TStatusCase{"UpToTheFirstZero", http::verb::post, "/request", std::string("card\0tail", 9), 200, 1,
                    "<R>card</R>"},
        TStatusCase{"EmptyRequest", http::verb::post, "/request", "", 200, 1, "<R></R>"},
        TStatusCase{"NoReply", http::verb::post, "/request", "none", 422, 1, Unread},
        TStatusCase{"HandlerFails", http::verb::post, "/request", "fail", 422, 1, Unread},
        TStatusCase{"LongestRequest", http::verb::post, "/request", Longest, 200, 1, "<R>" + Longest + "</R>"},
        TStatusCase{"OneByteTooLong", http::verb::post, "/request", Longest + "x", 413, 0, "The body exceeds 16384 bytes"},
        TStatusCase{"GetRequest", http::verb::get, "/request", "", 405, 0, "This path takes POST only"},
        TStatusCase{"PutRequest", http::verb::put, "/request", "card", 405, 0, "This path takes POST only"},
        TStatusCase{"PostStatus", http::verb::post, "/status", "", 405, 0, "This path takes GET only"},
        TStatusCase{"NoPhotoHere", http::verb::post, "/photo", "", 404, 0, "This program has no card photo"},
        TStatusCase{"Nowhere", http::verb::get, "/nowhere", "", 404, 0, "No such path"},
        TStatusCase{"WsWithoutUpgrade", http::verb::get, "/ws", "", 426, 0, "GET /ws opens a WebSocket: send the WebSocket handshake"},
        TStatusCase{"Status", http::verb::get, "/status", "", 200, 0,
                    R"({"program": "ZRD700KTest", "version": "1.0.0.2", "runMode": 2, "port": 8885, "device": {"answering": true, "cardSeen": false}})"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(WebDoor, ARequestTheHandlerCannotReadLeavesOneLogLineOfWhy) {
  const auto response = Exchange(WebRequest(http::verb::post, "/request", door_.Port(), "", "unreadable"));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->result_int(), 422u);
  EXPECT_EQ(door_.LogLines(),
            std::vector<std::string>{"The request could not be read and gets no reply: child 4: no such child"});
}

TEST_F(WebDoor, AHandlerThatFailsOtherwiseLogsNothingOfItsOwn) {
  // A device's error is its driver's to log: it may hold what is on the card.
  const auto response = Exchange(WebRequest(http::verb::post, "/request", door_.Port(), "", "fail"));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->result_int(), 422u);
  EXPECT_EQ(door_.LogLines(), std::vector<std::string>{});
}

TEST_F(WebDoor, TheReplyIsXmlInUtf8) {
  const auto response = Exchange(WebRequest(http::verb::post, "/request", door_.Port(), "", "card"));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ((*response)[http::field::content_type], "application/xml; charset=utf-8");
  // A reply is the answer to one request at one moment, so no cache may keep it and serve it
  // again.
  EXPECT_EQ((*response)[http::field::cache_control], "no-store");
}

// Looks for the call in the page's text, so a page that is missing, or that posts somewhere else,
// fails here.
TEST_F(WebDoor, TheShippedPageSendsRequests) {
  const auto response = Exchange(WebRequest(http::verb::get, "/", door_.Port()));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->result(), http::status::ok);
  EXPECT_EQ((*response)[http::field::content_type], "text/html; charset=utf-8");
  EXPECT_NE(response->body().find("fetch(\"/request\""), std::string::npos);
}

// Only the head is sent and the announced million bytes do not follow. A door that waited for them
// would have nothing to answer, so the 413 has to come from the length alone. Then the connection
// has to end, since what follows the head cannot be taken for a new request.
TEST_F(WebDoor, ABodyAnnouncedTooLongIsRefusedBeforeItComes) {
  TWebClient client(door_.Port());
  client.SendRaw("POST /request HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(door_.Port()) +
                 "\r\nContent-Length: 1000000\r\n\r\n");
  const auto response = client.Read();
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->result(), http::status::payload_too_large);
  EXPECT_TRUE(client.ClosedWithin(std::chrono::seconds(10)));
  EXPECT_EQ(door_.Script.Calls.load(), 0);
}

// A chunked body is refused with 411 before it is read, whatever it holds: trailers and chunk
// extensions that once grew without bound or ended the program never reach the parser.
struct TChunkedCase {
  const char* Name;
  std::string Body;
};

class WebDoorChunked : public WebDoor, public testing::WithParamInterface<TChunkedCase> {};

// The refused request has its own connection, closed at the end of the inner block. The plain
// request then comes on a new one and shows that the door still works; the count of 1 is that
// request alone.
TEST_P(WebDoorChunked, IsRefusedUnreadAndTheDoorServesOn) {
  {
    TWebClient client(door_.Port());
    client.SendRaw("POST /request HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(door_.Port()) +
                   "\r\nTransfer-Encoding: chunked\r\n\r\n" + GetParam().Body);
    const auto response = client.Read();
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->result(), http::status::length_required);
  }
  const auto response = Exchange(WebRequest(http::verb::post, "/request", door_.Port(), "", "card"));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->body(), "<R>card</R>");
  EXPECT_EQ(door_.Script.Calls.load(), 1);
}

// A chunk states its size in hexadecimal: 255 becomes "ff".
std::string HexSize(std::size_t size) {
  std::ostringstream text;
  text << std::hex << size;
  return text.str();
}

// OverTheLimit is well formed but too long. LongTrailer has a small body followed by a 70,000-byte
// trailer. EndlessChunkExtension has no line end after its 200,000 bytes, so its first chunk
// header would not come to an end.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebDoorChunked,
    testing::Values(TChunkedCase{"OverTheLimit", HexSize(MaxRequestLength + 2) + "\r\n" + std::string(MaxRequestLength + 2, 'x') +
                                                     "\r\n0\r\n\r\n"},
                    TChunkedCase{"LongTrailer", "4\r\ncard\r\n0\r\nX-Trailer: " + std::string(70000, 't') + "\r\n\r\n"},
                    TChunkedCase{"EndlessChunkExtension", "4;" + std::string(200000, 'e')}),
    [](const auto& info) { return std::string(info.param.Name); });

// A length the door would never read is answered with 413 at once, also beyond what the HTTP
// parser takes by itself (1 MiB).
class WebDoorAnnouncedLength : public WebDoor, public testing::WithParamInterface<const char*> {};

// The body is not sent, so the answer can depend only on the number in the head.
TEST_P(WebDoorAnnouncedLength, IsRefusedWith413) {
  TWebClient client(door_.Port());
  client.SendRaw("POST /request HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(door_.Port()) +
                 "\r\nContent-Length: " + GetParam() + "\r\n\r\n");
  const auto response = client.Read();
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->result(), http::status::payload_too_large);
  EXPECT_EQ(door_.Script.Calls.load(), 0);
}

// 2^64 and beyond, and a negative length, are lengths no door reads either.
INSTANTIATE_TEST_SUITE_P(Cases, WebDoorAnnouncedLength,
                         testing::Values("16385", "2000000", "1000000000000", "18446744073709551615",
                                         "18446744073709551616", "99999999999999999999999", "-1", "-18446744073709551616"));

// Two Host or two Origin fields are refused, whichever of them the door would allow.
struct TDoubleFieldCase {
  const char* Name;
  std::string Fields;  // with "PORT" for the door's port
};

class WebDoorDoubleField : public WebDoor, public testing::WithParamInterface<TDoubleFieldCase> {};

TEST_P(WebDoorDoubleField, IsRefused) {
  std::string fields = GetParam().Fields;
  // The table cannot know the port, so it is put in here. The search starts over after each
  // replacement and ends because digits cannot form "PORT" again.
  for (std::size_t at; (at = fields.find("PORT")) != std::string::npos;) fields.replace(at, 4, std::to_string(door_.Port()));
  TWebClient client(door_.Port());
  // Written by hand because set() on a request replaces a field of the same name instead of adding
  // a second. The rest is a complete, valid request, so the 400 can come only from the doubled
  // field.
  client.SendRaw("POST /request HTTP/1.1\r\n" + fields + "Content-Length: 4\r\n\r\ncard");
  const auto response = client.Read();
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->result(), http::status::bad_request);
  EXPECT_EQ(door_.Script.Calls.load(), 0);
}

// In both cases the allowed value comes first, so a door that looked only at the first field would
// serve them.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebDoorDoubleField,
    testing::Values(TDoubleFieldCase{"TwoHosts", "Host: 127.0.0.1:PORT\r\nHost: evil.example\r\n"},
                    TDoubleFieldCase{"TwoOrigins", "Host: 127.0.0.1:PORT\r\nOrigin: " + ListedOrigin +
                                                       "\r\nOrigin: https://evil.example\r\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

// One field alone goes over the limit here; the next test gets there by the sum of many.
TEST_F(WebDoor, AHeaderOverTheLimitIsRefused) {
  TWebRequest request = WebRequest(http::verb::post, "/request", door_.Port(), "", "card");
  request.set("X-Padding", std::string(10000, 'p'));
  const auto response = Exchange(request);
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->result(), http::status::request_header_fields_too_large);
  EXPECT_EQ(door_.Script.Calls.load(), 0);
}

TEST_F(WebDoor, AHeadOfManyFieldsOverTheLimitInAllIsRefused) {
  // Nine fields of about 1,000 bytes: each well under the limit, together over it.
  TWebRequest request = WebRequest(http::verb::post, "/request", door_.Port(), "", "card");
  // The names differ by their number, since set() would otherwise replace the one before. Each
  // line takes 990 bytes (11 for the name, 2 for the colon and blank, 975, 2 for the line end),
  // 8,910 in all.
  for (int field = 0; field < 9; ++field) request.set("X-Padding-" + std::to_string(field), std::string(975, 'p'));
  const auto response = Exchange(request);
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->result(), http::status::request_header_fields_too_large);
  EXPECT_EQ(door_.Script.Calls.load(), 0);
}

// No answer of the door may be shown inside another site's frame: its page would lend a hostile
// page real clicks on the device's buttons.
class WebDoorFraming : public WebDoor, public testing::WithParamInterface<std::pair<http::verb, std::string>> {};

// Both fields are asked for because browsers differ in which one they follow. The target is added
// to the message to tell which answer lacked it.
TEST_P(WebDoorFraming, EveryAnswerForbidsFraming) {
  const auto [method, target] = GetParam();
  const auto response = Exchange(WebRequest(method, target, door_.Port(), "", "card"));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ((*response)["X-Frame-Options"], "DENY") << target;
  EXPECT_EQ((*response)["Content-Security-Policy"], "frame-ancestors 'none'") << target;
}

// Covers a page, a reply from the handler, an answer of the door itself and an error, since each
// may be built in a different place.
INSTANTIATE_TEST_SUITE_P(Cases, WebDoorFraming,
                         testing::Values(std::pair{http::verb::get, std::string("/")},
                                         std::pair{http::verb::post, std::string("/request")},
                                         std::pair{http::verb::get, std::string("/status")},
                                         std::pair{http::verb::get, std::string("/nowhere")}));

TEST_F(WebDoor, AKeptAliveConnectionServesRequestsInTurn) {
  TWebClient client(door_.Port());
  for (const std::string request : {"one", "none", "two"}) {
    const auto response = client.Exchange(WebRequest(http::verb::post, "/request", door_.Port(), "", request));
    ASSERT_TRUE(response.has_value()) << request;
    EXPECT_EQ(response->result_int(), request == "none" ? 422u : 200u) << request;
    if (request != "none") {
      EXPECT_EQ(response->body(), "<R>" + request + "</R>");
    }
  }
  EXPECT_EQ(door_.Script.Calls.load(), 3);
}

TEST_F(WebDoor, ServesIpv6Loopback) {
  std::unique_ptr<TWebClient> client;
  // The constructor throws when it cannot connect, and the test is then skipped, because a machine
  // may have IPv6 turned off.
  try {
    client = std::make_unique<TWebClient>(door_.Port(), "::1");
  } catch (const std::exception&) {
    GTEST_SKIP() << "this machine has no IPv6 loopback";
  }
  TWebRequest request = WebRequest(http::verb::post, "/request", door_.Port(), "", "card");
  request.set(http::field::host, "[::1]:" + std::to_string(door_.Port()));
  const auto response = client->Exchange(request);
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->body(), "<R>card</R>");
}

// The photo goes to a page of an allowed origin only, once per request, with a log line.
TEST(WebDoorPhoto, GoesToAllowedPagesOnlyAndIsLogged) {
  // Counts how often the door asked for the photo. The callback runs on the door's side, hence the
  // atomic; photo itself is changed only between two requests.
  std::atomic<int> reads = 0;
  std::optional<std::string> photo;
  TDoorUnderTest door({}, 0, [&reads, &photo] {
    ++reads;
    return photo;
  });
  door.Door.Start();
  TWebClient client(door.Port());
  // The callback is asked and has nothing yet, so an allowed page gets 404.
  auto response = client.Exchange(WebRequest(http::verb::post, "/photo", door.Port(), ListedOrigin));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->result(), http::status::not_found);
  // Nine bytes: two letters, a zero, a one and five letters. The zero in the middle shows that the
  // photo goes out by its length and not as text that ends there.
  photo = std::string("BM\0\x01photo", 9);
  response = client.Exchange(WebRequest(http::verb::post, "/photo", door.Port(), ListedOrigin));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->result(), http::status::ok);
  EXPECT_EQ((*response)[http::field::content_type], "image/bmp");
  EXPECT_EQ(response->body(), std::string("BM\0\x01photo", 9));
  // One read for the 404 and one for the 200.
  EXPECT_EQ(reads.load(), 2);
  // A local program without Origin, another site, or another method gets no photo.
  response = client.Exchange(WebRequest(http::verb::post, "/photo", door.Port()));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->result(), http::status::forbidden);
  response = client.Exchange(WebRequest(http::verb::get, "/photo", door.Port(), ListedOrigin));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->result(), http::status::method_not_allowed);
  TWebClient other(door.Port());
  response = other.Exchange(WebRequest(http::verb::post, "/photo", door.Port(), "https://evil.example"));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->result(), http::status::forbidden);
  // Still 2: the three refusals above were decided before the photo was read.
  EXPECT_EQ(reads.load(), 2);
  // Only the photo that was really given is logged as taken. The 404, the request without Origin
  // and the wrong method leave no line.
  EXPECT_EQ(door.LogLines(), (std::vector<std::string>{"网页取得证件照片: " + ListedOrigin,
                                                       "拒绝网页来源: https://evil.example"}));
}

// A photo that could not be read (no descriptor left, for instance) is no "no card was read":
// the page gets 500 and the log says why.
TEST(WebDoorPhoto, APhotoThatCouldNotBeReadIsAServerErrorWithALogLine) {
  TDoorUnderTest door({}, 0, []() -> std::optional<std::string> {
    throw std::runtime_error("the card photo could not be read: no descriptor left");
  });
  door.Door.Start();
  TWebClient client(door.Port());
  const auto response = client.Exchange(WebRequest(http::verb::post, "/photo", door.Port(), ListedOrigin));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->result(), http::status::internal_server_error);
  EXPECT_EQ((*response)[http::field::content_type], "application/problem+json");
  EXPECT_NE(response->body().find("The card photo could not be read; try again"), std::string::npos) << response->body();
  EXPECT_EQ(door.LogLines(), (std::vector<std::string>{
                                 "Web door answered POST /photo with 500: the card photo could not be read: no descriptor left"}));
}

// --- WebSocket -------------------------------------------------------------------------------

TEST_F(WebDoor, AWebSocketAnswersInOrderWithAnEmptyMessageForNoReply) {
  TWebSocketClient socket(door_.Port());
  ASSERT_TRUE(socket.Handshake(ListedOrigin));
  // All four go out before the first reply is read, so the door has to line them up. Messages
  // carry no number, and the page can match a reply to its request only by order.
  for (const std::string request : {"one", "none", "fail", "two"}) socket.SendText(request);
  EXPECT_EQ(socket.Receive(), "<R>one</R>");
  // The empty messages for "none" and "fail" hold their place in that order; without them the page
  // would take the reply to "two" for the reply to "none".
  EXPECT_EQ(socket.Receive(), "");
  EXPECT_EQ(socket.Receive(), "");
  EXPECT_EQ(socket.Receive(), "<R>two</R>");
  bool pong = false;
  EXPECT_EQ(socket.PingThenExchange("three", pong), "<R>three</R>");
  EXPECT_TRUE(pong);
  // The four messages and "three"; the ping does not reach the handler.
  EXPECT_EQ(door_.Script.Calls.load(), 5);
}

// The refusal has to be a plain HTTP answer, so the client sees a status of 403 and no WebSocket
// comes into being.
TEST_F(WebDoor, AWebSocketFromAnUnlistedOriginIsRefusedBeforeTheUpgrade) {
  TWebSocketClient socket(door_.Port());
  int status = 0;
  EXPECT_FALSE(socket.Handshake("https://evil.example", &status));
  EXPECT_EQ(status, 403);
  EXPECT_EQ(door_.LogLines(), std::vector<std::string>{"拒绝网页来源: https://evil.example"});
  EXPECT_EQ(door_.Script.Calls.load(), 0);
}

struct TCloseCase {
  const char* Name;
  bool Binary;
  std::size_t Size;
  int CloseCode;
};

class WebDoorSocketClose : public WebDoor, public testing::WithParamInterface<TCloseCase> {};

// The handshake without an Origin is that of a local program, which is let in. What closes the
// socket is the message alone, before any handler sees it.
TEST_P(WebDoorSocketClose, ClosesWithTheStatusForTheMessage) {
  TWebSocketClient socket(door_.Port());
  ASSERT_TRUE(socket.Handshake(""));
  const std::string message(GetParam().Size, 'x');
  if (GetParam().Binary)
    socket.SendBinary(message);
  else
    socket.SendText(message);
  // The read has to come first: the close frame, and with it the code, is taken in during Receive.
  EXPECT_EQ(socket.Receive(), std::nullopt);
  EXPECT_EQ(socket.CloseCode(), GetParam().CloseCode);
  EXPECT_EQ(door_.Script.Calls.load(), 0);
}

// 1003 is the protocol's code for a kind of data that is not accepted, 1009 the one for a message
// that is too big. The binary message is short, so its size cannot be the reason.
INSTANTIATE_TEST_SUITE_P(Cases, WebDoorSocketClose,
                         testing::Values(TCloseCase{"Binary", true, 4, 1003},
                                         TCloseCase{"TooLong", false, MaxRequestLength + 1, 1009}),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- limits ----------------------------------------------------------------------------------

constexpr TWebLimits ShortLimits{.HeaderSize = 8192,
                                 .RequestDeadline = std::chrono::milliseconds(300),
                                 .IdleDeadline = std::chrono::milliseconds(300),
                                 .MaxConnections = 3};

// The head breaks off inside the Host field and stays incomplete, so the 300 ms deadline for a
// request has to end it. The second client is served in the meantime, which shows that a slow one
// does not hold up the rest.
TEST(WebDoorLimits, ASlowClientIsClosedWhileOthersAreServed) {
  TDoorUnderTest door(ShortLimits);
  door.Door.Start();
  TWebClient slow(door.Port());
  slow.SendRaw("POST /request HTTP/1.1\r\nHost: 127.0.0.1:");
  TWebClient other(door.Port());
  const auto response = other.Exchange(WebRequest(http::verb::post, "/request", door.Port(), "", "card"));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->body(), "<R>card</R>");
  // Ten seconds against a deadline of 300 ms leaves room for a slow machine; the test goes on as
  // soon as the connection closes.
  EXPECT_TRUE(slow.ClosedWithin(std::chrono::seconds(10)));
  EXPECT_EQ(door.Script.Calls.load(), 1);
}

TEST(WebDoorLimits, AnIdleConnectionIsClosed) {
  TDoorUnderTest door(ShortLimits);
  door.Door.Start();
  TWebClient client(door.Port());
  // A full exchange comes first, so the connection is an idle one that has been served and not one
  // still waiting for its first request.
  ASSERT_TRUE(client.Exchange(WebRequest(http::verb::post, "/request", door.Port(), "", "card")).has_value());
  EXPECT_TRUE(client.ClosedWithin(std::chrono::seconds(10)));
}

// Waits, at most 30 s, until count reaches at least value.
bool Reaches(const std::atomic<int>& count, int value) {
  // Measured on the steady clock, so a change of the system time cannot stretch or cut the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (count.load() < value && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Read once more, so a value reached just as the time ran out still counts.
  return count.load() >= value;
}

TEST(WebDoorLimits, ConnectionsBeyondTheCapOfBusyOnesAreClosed) {
  TWebLimits limits;
  limits.MaxConnections = 2;
  TDoorUnderTest door(limits);
  door.Door.Start();
  std::vector<std::thread> busy;
  // Sized before the threads start, so each writes to an element of its own and the vector does
  // not move under them.
  std::vector<std::optional<TWebResponse>> replies(2);
  for (std::size_t client = 0; client < 2; ++client)
    busy.emplace_back([&door, &replies, client] {
      TWebClient web(door.Port());
      replies[client] = web.Exchange(WebRequest(http::verb::post, "/request", door.Port(), "", "block"));
    });
  // Both requests have to be inside the handler before the third client comes. A connection that
  // was still idle could give way to it, and the test would show something else.
  ASSERT_TRUE(Reaches(door.Script.Calls, 2));
  TWebClient third(door.Port());
  // Busy connections are not given up for a new one, so the newcomer is the one that is closed.
  EXPECT_TRUE(third.ClosedWithin(std::chrono::seconds(10)));
  // Has to come before the joins, since both threads wait for replies that only this lets through.
  door.Script.Unblock();
  for (std::thread& thread : busy) thread.join();
  for (const auto& reply : replies) {
    // Both replies arrive whole: the turned-away client did not disturb the two that were being
    // served.
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->body(), "<R>block</R>");
  }
}

// A program that sends requests ahead of their replies, and does not read them, cannot hold the
// door shut: at the cap such a connection gives way to a new one, and one whose replies are not
// taken is closed after the write deadline.
TEST(WebDoorLimits, AWebSocketWithRequestsAheadOfItsReplyGivesWayAtTheCap) {
  TWebLimits limits;
  limits.MaxConnections = 1;
  TDoorUnderTest door(limits);
  door.Door.Start();
  TWebSocketClient greedy(door.Port());
  ASSERT_TRUE(greedy.Handshake(ListedOrigin));
  greedy.SendText("block");
  ASSERT_TRUE(Reaches(door.Script.Calls, 1));
  greedy.SendText("ahead");
  // The second message is read once the first is with its handler; a new connection before that
  // finds the door's one slot busy with a single request, and is closed: it tries again.
  std::optional<TWebResponse> fresh;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fresh && std::chrono::steady_clock::now() < deadline) {
    TWebClient client(door.Port());
    fresh = client.Exchange(WebRequest(http::verb::get, "/status", door.Port()));
  }
  ASSERT_TRUE(fresh.has_value());
  EXPECT_EQ(fresh->result(), http::status::ok);
  EXPECT_EQ(greedy.Receive(), std::nullopt);
  door.Script.Unblock();
  door.Door.BeginStop();
  ASSERT_TRUE(door.Door.WaitStopped(std::chrono::steady_clock::now() + std::chrono::seconds(30)));
  const std::lock_guard guard(door.Script.Lock);
  EXPECT_EQ(door.Script.Requests, (std::vector<std::string>{"block"}));
}

TEST(WebDoorLimits, WebSocketsThatDoNotReadTheirRepliesAreClosedAndOthersServed) {
  TWebLimits limits;
  limits.WriteDeadline = std::chrono::milliseconds(500);
  TDoorUnderTest door(limits);
  door.Door.Start();
  // Each fills the door's way back with replies of 16 KB it never reads, as fast as it can.
  const std::string request(16000, 'x');
  std::vector<std::thread> flooders;
  std::atomic<int> closed = 0;
  for (std::size_t socket = 0; socket < limits.MaxConnections; ++socket)
    flooders.emplace_back([&] {
      TWebSocketClient flooder(door.Port());
      if (!flooder.Handshake(ListedOrigin)) return;
      // How long filling the way back takes depends on the sockets' speed (under Wine, seconds);
      // what counts is how soon the door closes once the client can send no more.
      auto sentLast = std::chrono::steady_clock::now();
      try {
        for (int sent = 0; sent < 20000; ++sent) {
          flooder.SendText(request);
          sentLast = std::chrono::steady_clock::now();
        }
      } catch (const std::runtime_error&) {
        // Closed by the door, well before the client's own wait of 30 s would give up.
        if (std::chrono::steady_clock::now() - sentLast < std::chrono::seconds(20)) ++closed;
      }
    });
  ASSERT_TRUE(Reaches(door.Script.Calls, 32 * 50));
  // While they flood, a fresh request is served.
  TWebClient fresh(door.Port());
  const auto response = fresh.Exchange(WebRequest(http::verb::post, "/request", door.Port(), "", "card"));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->body(), "<R>card</R>");
  for (std::thread& flooder : flooders) flooder.join();
  EXPECT_EQ(closed.load(), static_cast<int>(limits.MaxConnections));
}

// Connections that only wait (kept alive without a request, or a WebSocket that answers pings)
// cannot hold the door shut: at the cap the least recently active one gives way.
class WebDoorIdleAtTheCap : public testing::TestWithParam<bool> {};

// Runs once with kept-alive HTTP connections and once with WebSockets. The three clients fill the
// cap one after the other, each with a finished exchange, so the first is the least recently
// active when the fourth comes.
TEST_P(WebDoorIdleAtTheCap, GivesWayToANewConnection) {
  const bool webSockets = GetParam();
  TWebLimits limits;
  limits.MaxConnections = 3;
  TDoorUnderTest door(limits);
  door.Door.Start();
  std::vector<std::unique_ptr<TWebClient>> pages;
  std::vector<std::unique_ptr<TWebSocketClient>> sockets;
  for (int client = 0; client < 3; ++client) {
    if (webSockets) {
      sockets.push_back(std::make_unique<TWebSocketClient>(door.Port()));
      ASSERT_TRUE(sockets.back()->Handshake(ListedOrigin));
      bool pong = false;
      // The ping makes the socket one that answers to the protocol and yet asks for nothing: that
      // kind of life must not count as being busy.
      ASSERT_EQ(sockets.back()->PingThenExchange(std::to_string(client), pong), "<R>" + std::to_string(client) + "</R>");
    } else {
      pages.push_back(std::make_unique<TWebClient>(door.Port()));
      ASSERT_TRUE(pages.back()->Exchange(WebRequest(http::verb::get, "/status", door.Port())).has_value());
    }
  }
  TWebClient fourth(door.Port());
  const auto response = fourth.Exchange(WebRequest(http::verb::post, "/request", door.Port(), "", "card"));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->body(), "<R>card</R>");
  // The oldest gave way; the newest is still served.
  if (webSockets) {
    // Receive ends without a message because the door closed this socket. The check of the newest
    // one then shows that one connection was dropped and not all the idle ones.
    EXPECT_EQ(sockets.front()->Receive(), std::nullopt);
    sockets.back()->SendText("again");
    EXPECT_EQ(sockets.back()->Receive(), "<R>again</R>");
  } else {
    EXPECT_TRUE(pages.front()->ClosedWithin(std::chrono::seconds(10)));
    EXPECT_TRUE(pages.back()->Exchange(WebRequest(http::verb::get, "/status", door.Port())).has_value());
  }
}

// Gives the two runs readable names instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Cases, WebDoorIdleAtTheCap, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WebSockets" : "KeptAlive"; });

// The fragments are empty, so a limit on size is not reached. Only the time allowed for one whole
// message, 300 ms here, can end it.
TEST(WebDoorLimits, AWebSocketMessageOfEndlessEmptyFragmentsIsClosed) {
  TDoorUnderTest door(ShortLimits);
  door.Door.Start();
  TWebSocketClient socket(door.Port());
  ASSERT_TRUE(socket.Handshake(ListedOrigin));
  // True as soon as a write fails; the 20 seconds are only the longest the test would go on
  // sending.
  EXPECT_TRUE(socket.SendEndlessFragments(std::chrono::seconds(20)));
  // Others are served meanwhile and after.
  TWebClient other(door.Port());
  const auto response = other.Exchange(WebRequest(http::verb::post, "/request", door.Port(), "", "card"));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->body(), "<R>card</R>");
}

TEST(WebDoorLimits, ANewConnectionWithoutARequestIsClosedSoon) {
  TWebLimits limits;
  // Only this deadline is shortened, so a quick close below has to come from it and not from the
  // idle deadline.
  limits.FirstRequestDeadline = std::chrono::milliseconds(200);
  TDoorUnderTest door(limits);
  door.Door.Start();
  TWebClient silent(door.Port());
  EXPECT_TRUE(silent.ClosedWithin(std::chrono::seconds(10)));
  // One that was served keeps its idle time.
  TWebClient served(door.Port());
  ASSERT_TRUE(served.Exchange(WebRequest(http::verb::get, "/status", door.Port())).has_value());
  // 600 ms is three times the first deadline. That the connection is still open shows that a
  // served one is no longer measured by it.
  EXPECT_FALSE(served.ClosedWithin(std::chrono::milliseconds(600)));
}

// Refused origins are one kind of line however they differ (a page can make up a subdomain for
// every request): one line for the first, the rest counted into the next line an interval later
// (the count's form is the limit's own test).
TEST(WebDoorLog, RefusedOriginsGiveOneLinePerIntervalWhateverTheOrigin) {
  TDoorUnderTest door;
  door.Door.Start();
  const auto refuse = [&door](const std::string& origin) {
    TWebClient page(door.Port());
    const auto response = page.Exchange(WebRequest(http::verb::post, "/request", door.Port(), origin, "card"));
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->result(), http::status::forbidden);
  };
  for (int request = 0; request < 20; ++request) refuse("https://evil.example");
  for (int request = 0; request < 100; ++request) refuse("https://x" + std::to_string(request) + ".evil.example");
  EXPECT_EQ(door.LogLines(), (std::vector<std::string>{"拒绝网页来源: https://evil.example"}));
  EXPECT_EQ(door.Script.Calls.load(), 0);
}

// --- start and stop --------------------------------------------------------------------------

TEST(WebDoorStart, APortInUseIsReported) {
  // Another program's listener on the loopback address, without any reuse of the address.
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor holder(io);
  holder.open(boost::asio::ip::tcp::v4());
  // Port 0 again takes a free port, and the door is then told to use that one. The holder lives to
  // the end of the test, so the port stays taken.
  holder.bind({boost::asio::ip::address_v4::loopback(), 0});
  holder.listen(1);
  TDoorUnderTest door({}, holder.local_endpoint().port());
  try {
    door.Door.Start();
    ADD_FAILURE() << "started on a port in use";
  } catch (const std::runtime_error& error) {
    // Compared word for word, so a change of this text has to be made here too.
    EXPECT_EQ(std::string(error.what()), "Could not bind socket. Address and port are already in use.");
  }
}

// Stopping has two halves: BeginStop closes the connections at once, while WaitStopped succeeds
// only after the handler has come back.
TEST(WebDoorStop, ClosesARequestWaitingOnTheDeviceAndWaitsForTheDevice) {
  TDoorUnderTest door;
  door.Door.Start();
  // Starts with a value, so finding none later proves that Exchange gave none and not that it was
  // not called.
  std::optional<TWebResponse> response{TWebResponse{}};
  std::thread client([&door, &response] {
    TWebClient web(door.Port());
    response = web.Exchange(WebRequest(http::verb::post, "/request", door.Port(), "", "block"));
  });
  while (door.Script.Calls.load() == 0) std::this_thread::yield();
  door.Door.BeginStop();
  // The page learns at once; the device is still busy.
  client.join();
  // The join above makes this read of the thread's result free of a race.
  EXPECT_EQ(response, std::nullopt);
  // The handler still sits in its wait, so 200 ms must not be enough.
  EXPECT_FALSE(door.Door.WaitStopped(std::chrono::steady_clock::now() + std::chrono::milliseconds(200)));
  door.Script.Unblock();
  EXPECT_TRUE(door.Door.WaitStopped(std::chrono::steady_clock::now() + std::chrono::seconds(10)));
  // The closed request was not given to a handler a second time.
  EXPECT_EQ(door.Script.Calls.load(), 1);
  // Once stopped, the door no longer listens, so the port takes no new connection.
  EXPECT_FALSE(CanConnect(door.Port()));
}

// --- the peer's leaving ------------------------------------------------------------------

// A page's request through HTTP or a WebSocket, on a thread of its own; Leave closes the page's
// connection without waiting for the reply.
class TPage {
 public:
  // Returns as soon as the request is sent, which lets a test go on while the handler waits. Just
  // one of the two clients is made, and the other methods go by which one is there.
  TPage(uint16_t port, bool webSocket, std::string request) {
    if (webSocket) {
      socket_ = std::make_unique<TWebSocketClient>(port);
      if (!socket_->Handshake(ListedOrigin)) throw std::runtime_error("handshake refused");
      socket_->SendText(request);
    } else {
      web_ = std::make_unique<TWebClient>(port);
      // Sent raw because Exchange would stay until the reply came.
      web_->SendRaw("POST /request HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                    "\r\nContent-Length: " + std::to_string(request.size()) + "\r\n\r\n" + request);
    }
  }
  // Gives both kinds of page the same result: the text of the reply, or none when the door closed
  // the connection.
  std::optional<std::string> Reply() {
    if (socket_) return socket_->Receive();
    const auto response = web_->Read();
    return response ? std::optional(response->body()) : std::nullopt;
  }
  // Destroying the client closes its socket without a goodbye, as a page that is simply gone
  // would. A Reply after this is not possible.
  void Leave() {
    socket_.reset();
    web_.reset();
  }

 private:
  std::unique_ptr<TWebSocketClient> socket_;
  std::unique_ptr<TWebClient> web_;
};

// What the door has done with everything it had already read: answered on the door's thread
// (a status request on a new connection, read after the peer left).
void Settle(TDoorUnderTest& door) {
  // A status request does not go to a handler, so it is answered even when all of them are busy.
  TWebClient client(door.Port());
  ASSERT_TRUE(client.Exchange(WebRequest(http::verb::get, "/status", door.Port())).has_value());
}

class WebDoorPeerLeaves : public testing::TestWithParam<bool> {};

// Few handler threads, so that a few blocked pages keep every one busy.
constexpr std::size_t FewHandlers = 8;

// The first page holds the device while the second waits for it and leaves. The third comes later
// and stays, which shows that the wait was given up for the one that left and not for all.
TEST_P(WebDoorPeerLeaves, ARequestWaitingForTheDeviceIsNotCarriedOut) {
  TDoorUnderTest door;
  door.Door.Start();
  TPage holder(door.Port(), GetParam(), "hold");
  ASSERT_TRUE(Reaches(door.Script.Calls, 1));
  TPage leaving(door.Port(), GetParam(), "device-left");
  // The count rises on entering the handler, so the request has really begun when its page leaves.
  ASSERT_TRUE(Reaches(door.Script.Calls, 2));
  leaving.Leave();
  // Without this the device could be freed before the door had noticed that the page is gone, and
  // the request would be carried out.
  Settle(door);
  TPage staying(door.Port(), GetParam(), "device-stayed");
  ASSERT_TRUE(Reaches(door.Script.Calls, 3));
  door.Script.Unblock();
  EXPECT_EQ(holder.Reply(), "<R>hold</R>");
  EXPECT_EQ(staying.Reply(), "<R>device-stayed</R>");
  door.Door.BeginStop();
  // With the door stopped, no handler runs any more and the list below is final.
  ASSERT_TRUE(door.Door.WaitStopped(std::chrono::steady_clock::now() + std::chrono::seconds(30)));
  const std::lock_guard guard(door.Script.Lock);
  // The order shows that the device passed straight from the holder to the page that stayed.
  EXPECT_EQ(door.Script.DeviceCalls, (std::vector<std::string>{"hold", "device-stayed"}));
}

// Every handler thread busy: a request queued behind them whose page left is never started.
TEST_P(WebDoorPeerLeaves, ARequestQueuedForAHandlerIsNotStarted) {
  TDoorUnderTest door({}, 0, nullptr, FewHandlers);
  door.Door.Start();
  std::vector<std::unique_ptr<TPage>> busy;
  for (std::size_t page = 0; page < FewHandlers; ++page) busy.push_back(std::make_unique<TPage>(door.Port(), false, "block"));
  ASSERT_TRUE(Reaches(door.Script.Calls, 8));
  TPage leaving(door.Port(), GetParam(), "left");
  leaving.Leave();
  Settle(door);
  TPage staying(door.Port(), GetParam(), "stayed");
  door.Script.Unblock();
  EXPECT_EQ(staying.Reply(), "<R>stayed</R>");
  for (auto& page : busy) EXPECT_EQ(page->Reply(), "<R>block</R>");
  door.Door.BeginStop();
  ASSERT_TRUE(door.Door.WaitStopped(std::chrono::steady_clock::now() + std::chrono::seconds(30)));
  const std::lock_guard guard(door.Script.Lock);
  EXPECT_EQ(std::count(door.Script.Requests.begin(), door.Script.Requests.end(), "left"), 0);
  EXPECT_EQ(door.Script.Requests.size(), 9u);
}

// A stop carries out nothing that has not started, though its page still waits.
TEST_P(WebDoorPeerLeaves, AStopStartsNoRequestStillQueued) {
  TDoorUnderTest door({}, 0, nullptr, FewHandlers);
  door.Door.Start();
  std::vector<std::unique_ptr<TPage>> busy;
  for (std::size_t page = 0; page < FewHandlers; ++page) busy.push_back(std::make_unique<TPage>(door.Port(), false, "block"));
  ASSERT_TRUE(Reaches(door.Script.Calls, 8));
  TPage queued(door.Port(), GetParam(), "queued");
  Settle(door);
  door.Door.BeginStop();
  door.Script.Unblock();
  ASSERT_TRUE(door.Door.WaitStopped(std::chrono::steady_clock::now() + std::chrono::seconds(30)));
  EXPECT_EQ(queued.Reply(), std::nullopt);
  EXPECT_EQ(door.Script.Calls.load(), 8);
}

INSTANTIATE_TEST_SUITE_P(Doors, WebDoorPeerLeaves, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WebSocket" : "Http"; });

// --- out of descriptors ----------------------------------------------------------------------

#ifndef _WIN32
// Descriptor limits (RLIMIT_NOFILE, EMFILE) are Linux's: Windows has no per-process limit on sockets.
TEST(WebDoorAccept, OutOfDescriptorsWaitsWithOneLogLineAndServesAfter) {
#if defined(__SANITIZE_ADDRESS__)
  // UBSan checks the failed accept's error category by reading its vtable through a pipe, which
  // cannot be opened while no descriptor is left: it then reports a bad object. The run under
  // ThreadSanitizer covers the test.
  GTEST_SKIP() << "needs descriptors the sanitizers take";
#endif
  TWebLimits limits;
  limits.AcceptRetry = std::chrono::milliseconds(10);
  TDoorUnderTest door(limits);
  door.Door.Start();
  const int client = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(client, 0);
  const sockaddr_in address = LoopbackAddress(door.Port());
  const std::string request = "POST /request HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(door.Port()) +
                              "\r\nContent-Length: 4\r\nConnection: close\r\n\r\ncard";
  {
    TDescriptorDrought drought;
    ASSERT_TRUE(drought.Dry());
    // The system completes the connection; the door cannot take it.
    ASSERT_EQ(connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(send(client, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    // Many retries fall in this time; one line says so once the log can be written again.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    drought.End();
  }
  timeval wait{.tv_sec = 30, .tv_usec = 0};
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::string response;
  char buffer[4096];
  for (ssize_t n; (n = recv(client, buffer, sizeof buffer, 0)) > 0;) response.append(buffer, n);
  close(client);
  EXPECT_NE(response.find("<R>card</R>"), std::string::npos) << response;
  const std::vector<std::string> lines = door.LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("Web door could not accept connections for ")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" ms: Too many open files")) << lines[0];
}
#endif

}  // namespace
