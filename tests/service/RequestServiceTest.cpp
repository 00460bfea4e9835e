/*
 * Calls SendReply and TCPServerExecute directly on a fake connection, checking the exact bytes
 * written and what the handler is given. The services are never started, so no port is involved,
 * and the tests read the results as soon as the call returns. The fake keeps attempted bytes apart
 * from written ones, which tells a failed write from one never tried.
 */
#include "service/RequestServiceUnit.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FakeConnection.h"
#include "platform/CodePage.h"

namespace {

struct TReplyCase {
  const char* name;
  std::string replyUtf8;  // the reply text, before its conversion to the ANSI code page
  std::string expected;
};

class SendReplyCases : public testing::TestWithParam<TReplyCase> {};

TEST_P(SendReplyCases, SendsUtf8AndOneZeroByte) {
  TFakeConnection connection;
  // SendReply takes ANSI text, so the table's UTF-8 is converted here and must come out again as
  // the same bytes plus one zero.
  SendReply(connection, Utf8ToAnsi(std::string_view(GetParam().replyUtf8)));
  EXPECT_EQ(connection.Written, GetParam().expected);
}

// The explicit lengths keep the ending zero byte, at which a string made from the literal alone
// would stop: 33 characters and the zero make 34, and in Mixed 6 + 3 + 7 + 1 make 17.
INSTANTIATE_TEST_SUITE_P(
    Texts, SendReplyCases,
    testing::Values(TReplyCase{"Empty", "", std::string(1, '\0')},
                    TReplyCase{"Ascii", "<PoliceResponse></PoliceResponse>",
                               std::string("<PoliceResponse></PoliceResponse>\0", 34)},
                    TReplyCase{"ChineseCharacter", "\xE4\xB8\xAD", std::string("\xE4\xB8\xAD\0", 4)},
                    TReplyCase{"Mixed", "<Name>\xE5\xBC\xA0</Name>",
                               std::string("<Name>\xE5\xBC\xA0</Name>\0", 17)}),
    [](const testing::TestParamInfo<TReplyCase>& info) { return info.param.name; });

// The reply is tried and the failure goes no further: an exception leaving SendReply would end
// the test (and, past its noexcept, the program).
TEST(SendReply, FailedWriteIsIgnored) {
  TFakeConnection connection;
  connection.FailWrites = true;
  SendReply(connection, "<PoliceResponse></PoliceResponse>");
  EXPECT_EQ(connection.Attempted, std::string("<PoliceResponse></PoliceResponse>\0", 34));
}

// What the handlers of one test saw.
struct THandled {
  int created = 0;
  std::vector<std::u16string> requests;
};

class TRecordingHandler : public TMessageHandler {
 public:
  TRecordingHandler(THandled& handled, bool fails) : handled_(handled), fails_(fails) {}
  void Handle(TConnection& connection, const std::u16string& request) override {
    handled_.requests.push_back(request);
    if (fails_) throw std::runtime_error("handler failed");
    SendReply(connection, "ok");
  }

 private:
  THandled& handled_;
  const bool fails_;
};

// The factory keeps a reference to handled, which must therefore outlive the service that is given
// the factory.
TRequestService::THandlerFactory RecordingHandlers(THandled& handled, bool fail = false) {
  return [&handled, fail] {
    ++handled.created;
    return std::make_unique<TRecordingHandler>(handled, fail);
  };
}

// The request as the door framed it (the bytes before its 0x00), and what the handler is given.
struct TExecuteCase {
  const char* name;
  std::string request;
  std::u16string decoded;
};

class ServerExecute : public testing::TestWithParam<TExecuteCase> {};

TEST_P(ServerExecute, HandsTheDecodedRequestToANewHandler) {
  THandled handled;
  TNetworkCore network;
  TRequestService service(network, 0, "start", RecordingHandlers(handled), nullptr);
  TFakeConnection connection;

  service.TCPServerExecute(connection, GetParam().request);

  EXPECT_EQ(handled.created, 1);
  EXPECT_EQ(handled.requests, std::vector<std::u16string>{GetParam().decoded});
  EXPECT_EQ(connection.Written, std::string("ok\0", 3));
}

// Ill-formed UTF-8 gives an empty text, not the readable part: in E4 B8 3C the third byte cannot
// continue the character, and in CutShortCharacter even the leading "ab" is dropped. The handler
// still runs and its reply is sent.
INSTANTIATE_TEST_SUITE_P(
    Requests, ServerExecute,
    testing::Values(TExecuteCase{"Normal", "<Request/>", u"<Request/>"}, TExecuteCase{"EmptyRequest", "", u""},
                    TExecuteCase{"IllFormedUtf8", "\xE4\xB8\x3C", u""},
                    TExecuteCase{"CutShortCharacter", "ab\xE4\xB8", u""},
                    TExecuteCase{"ChineseCharacter", "\xE4\xB8\xAD", u"\u4E2D"},
                    TExecuteCase{"LongestRequest", std::string(MaxRequestLength, 'a'),
                                 std::u16string(MaxRequestLength, u'a')}),
    [](const testing::TestParamInfo<TExecuteCase>& info) { return info.param.name; });

TEST(ServerExecuteFailure, FailingHandlerEndsTheConnectionQuietlyWithoutReply) {
  THandled handled;
  TNetworkCore network;
  TRequestService service(network, 0, "start", RecordingHandlers(handled, true), nullptr);
  TFakeConnection connection;

  service.TCPServerExecute(connection, "<Request/>");
  EXPECT_EQ(handled.requests.size(), 1u);
  EXPECT_EQ(connection.Written, "");
}

TEST(ServerExecuteFailure, NoHandlerForTheRunModeSendsNothing) {
  TNetworkCore network;
  // A factory may return null; the service must then leave the connection untouched, without even
  // a zero byte.
  TRequestService service(network, 0, "start", [] { return std::unique_ptr<TMessageHandler>(); }, nullptr);
  TFakeConnection connection;

  service.TCPServerExecute(connection, "<Request/>");
  EXPECT_EQ(connection.Attempted, "");
}

TEST(ServerExecuteFailure, FailingHandlerFactoryEndsTheConnectionQuietly) {
  TNetworkCore network;
  // The lambda names its return type because its body only throws: the deduced type would be void,
  // which does not fit the factory.
  TRequestService service(
      network, 0, "start", []() -> std::unique_ptr<TMessageHandler> { throw std::runtime_error("no handler"); }, nullptr);
  TFakeConnection connection;

  service.TCPServerExecute(connection, "<Request/>");
  EXPECT_EQ(connection.Attempted, "");
}

}  // namespace
