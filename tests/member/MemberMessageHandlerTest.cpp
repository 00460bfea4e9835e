/*
 * Feeds XML card requests to TMemberMessageHandler and checks what reaches the device, the
 * connection and the log. Handle builds a new handler for a request, while the scripted device,
 * the fake connection and the log file last for the whole test and collect the results. A test
 * sets the device's answers first, handles the request, then compares the recorded calls, the
 * bytes written and the log lines. Text changes its form on the way: UTF-8 on the wire, UTF-16
 * into the handler, the ANSI code page for the device and the log.
 */
#include "member/MemberMessageHandlerUnit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FakeConnection.h"
#include "ScriptedMember.h"
#include "TempFolder.h"
#ifndef _WIN32
#include "ThreadWait.h"
#endif
#include "platform/CodePage.h"
#include "platform/XmlReader.h"

namespace {

// Expected texts are written as UTF-8 literals and converted, because the device's calls and the
// log are compared in the ANSI code page.
std::string Ansi(std::u8string_view text) { return Utf8ToAnsi(text); }
// What reaches the PMS for a reply text in the ANSI code page.
std::string Wire(const std::string& ansiReply) { return AnsiToUtf8(ansiReply) + '\0'; }

// Builds the expected reply by hand and not with ResponseToXml, so that a mistake there cannot
// hide itself. Values go in as given, so a caller passes them already escaped. RequestID stays
// empty, even for a request that carries one such as r1.
std::string Reply(const std::string& code, const std::string& message, const std::string& cardNo = "",
                  const std::string& expireDate = "", const std::string& guestName = "",
                  const std::string& score = "", const std::string& password = "") {
  return "<DoorResponse><RequestID></RequestID><ResultCode>" + code + "</ResultCode><ResultMessage>" +
         message + "</ResultMessage><CardNo>" + cardNo + "</CardNo><ExpireDate>" + expireDate +
         "</ExpireDate><GuestName>" + guestName + "</GuestName><Score>" + score + "</Score><Password>" +
         password + "</Password></DoorResponse>";
}

// Other tests name the root element r: the type attribute decides how a request is served, not the
// element's name.
std::string ReadRequest(const std::string& children) {
  return R"(<Request type="ReadMemberCard">)" + children + "</Request>";
}
std::string WriteRequest(const std::string& children) {
  return R"(<Request type="WriteMemberCard">)" + children + "</Request>";
}
// Positions count from 0. Position 0, the request's ID, does not go to the device; positions 1 to
// 4 go to WriteCard in this order, and a child at position 5 would be the channel.
const std::string FiveWriteChildren =
    "<RequestID>r1</RequestID><CardNo>8001</CardNo><V2>a</V2><V3>b</V3><V4>c</V4>";
// The same as the log keeps it: the card password (child 2) masked.
const std::string FiveWriteChildrenLogged =
    "<RequestID>r1</RequestID><CardNo>8001</CardNo><V2>******</V2><V3>b</V3><V4>c</V4>";

// The framework builds a new fixture for each test, so the log and the list of device calls start
// empty.
class MemberMessageHandler : public testing::Test {
 protected:
  // The request given as UTF-8 bytes, as the PMS sends it.
  void Handle(const std::string& requestUtf8, TBaseMember* device) {
    // A null device is allowed and makes the request fail as if the device had refused it.
    TMemberMessageHandler handler(log_, device);
    handler.Handle(connection_, Utf8ToUtf16(requestUtf8));
  }
  void Handle(const std::string& requestUtf8) { Handle(requestUtf8, &device_); }

  // The log's entries after the request's own one (the request as logged), each without its
  // time stamp and line end.
  std::vector<std::string> LinesAfterRequest(const std::string& loggedUtf8) const {
    // The request's own entry takes two lines: the stamp with the heading, then the request
    // without a stamp.
    const std::string first = Stamp + Ansi(u8"收到消息: ") + "\r\n" + Utf8ToAnsi(loggedUtf8) + "\r\n";
    const std::string text = ReadFileBytes(logFile_);
    // A non-fatal check, because the fatal kind cannot be used in a function that returns a value.
    // It also proves that the request was logged before anything else.
    EXPECT_TRUE(text.starts_with(first)) << text;
    std::vector<std::string> lines;
    // Each round takes one entry. The stamp has 20 characters, so the text starts at offset 20 of
    // the entry and runs to the line end, whose two bytes are skipped.
    for (std::size_t at = first.size(); at < text.size();) {
      const std::size_t end = text.find("\r\n", at);
      EXPECT_EQ(text.compare(at, Stamp.size(), Stamp), 0);
      lines.push_back(text.substr(at + Stamp.size(), end - at - Stamp.size()));
      at = end + 2;
    }
    return lines;
  }

  // Has to agree with the fixed clock given to log_ below. The blank at its end belongs to it.
  const std::string Stamp = "2014-05-27 09:05:01 ";
  TTempFolder folder_;
  // Stands between folder_ and log_ because it is computed from the first and its path is passed
  // to the second.
  const std::filesystem::path logFile_ = folder_ / "20140527.LOG";
  TLogFile log_{logFile_.string(), [] { return TDateTimeParts{2014, 5, 27, 9, 5, 1, 0}; }};
  TFakeConnection connection_;
  TScriptedMember device_;
};

// Without a sixth child the device gets -1 as the channel.
TEST_F(MemberMessageHandler, WriteWithFiveChildrenPassesChannelMinusOne) {
  Handle(WriteRequest(FiveWriteChildren));

  EXPECT_EQ(device_.CallTexts(), std::vector<std::string>{"WriteCard|8001|a|b|c|-1"});
  EXPECT_EQ(connection_.Written, Wire(Reply("200", Ansi(u8"写卡成功"), "8001")));
  EXPECT_EQ(LinesAfterRequest(WriteRequest(FiveWriteChildrenLogged)),
            std::vector<std::string>{Ansi(u8"写卡成功,卡号为:8001")});
}

TEST_F(MemberMessageHandler, WriteWithSixChildrenPassesTheSixthAsChannel) {
  Handle(WriteRequest(FiveWriteChildren + "<Channel>11</Channel>"));

  EXPECT_EQ(device_.CallTexts(), std::vector<std::string>{"WriteCard|8001|a|b|c|11"});
  EXPECT_EQ(connection_.Written, Wire(Reply("200", Ansi(u8"写卡成功"), "8001")));
}

TEST_F(MemberMessageHandler, WriteTakesChildrenByPositionWhateverTheirNames) {
  // The comment takes position 1; the texts keep their blanks and have entities resolved.
  const std::string request = WriteRequest(
      "<x/><!--note--><y> 7 </y><z>&lt;v&amp;3&quot;</z><w>" + Utf8ToAnsi(u8"会员") + "</w>");
  // The request was put together in the ANSI code page, so it is turned back into UTF-8, the form
  // that Handle takes.
  Handle(AnsiToUtf8(request));

  EXPECT_EQ(device_.CallTexts(),
            std::vector<std::string>{"WriteCard|note| 7 |<v&3\"|" + Ansi(u8"会员") + "|-1"});
}

// The number in the failure reply is the one asked for, so the PMS can tell which card was not
// written.
TEST_F(MemberMessageHandler, FailedWriteRepliesTheRequestsCardNumber) {
  device_.WriteResult = false;
  Handle(WriteRequest(FiveWriteChildren));

  EXPECT_EQ(connection_.Written, Wire(Reply("500", Ansi(u8"写卡失败"), "8001")));
  EXPECT_EQ(LinesAfterRequest(WriteRequest(FiveWriteChildrenLogged)),
            std::vector<std::string>{Ansi(u8"写卡失败,卡号为:8001")});
}

// The references are resolved once on the way in, so the device and the log get the plain
// characters. On the way out only the ampersand and the angle brackets are escaped again; the
// quotes stay as they are.
TEST_F(MemberMessageHandler, CardNumberWithMarkupCharactersIsWrittenUnchangedAndRepliedEscaped) {
  const std::string request =
      WriteRequest("<a/><CardNo>&lt;1&amp;2&quot;3&apos;</CardNo><b/><c/><d/>");
  Handle(request);

  EXPECT_EQ(device_.CallTexts(), std::vector<std::string>{"WriteCard|<1&2\"3'||||-1"});
  EXPECT_EQ(connection_.Written, Wire(Reply("200", Ansi(u8"写卡成功"), "&lt;1&amp;2\"3'")));
  // The empty password child is logged as it came, without asterisks, so the logged request equals
  // the one sent.
  EXPECT_EQ(LinesAfterRequest(request), std::vector<std::string>{Ansi(u8"写卡成功,卡号为:") + "<1&2\"3'"});
}

TEST_F(MemberMessageHandler, ReadRepliesEveryFieldWithPasswordLast) {
  device_.CardNo = "12-34 56";
  device_.Password = "pw<&>\"'";
  device_.ExpireDate = "2030-12-31";
  device_.GuestName = Ansi(u8"张三 & <李四>");
  device_.Score = "150";
  // The empty first child is needed: the flag is taken from position 1, whatever the elements are
  // called.
  const std::string request = ReadRequest("<RequestID/><RequestFlag>1</RequestFlag>");
  Handle(request);

  // The card number loses its hyphen and blank before it is used, in the reply and in the log
  // alike. The other values keep their characters and are only escaped.
  EXPECT_EQ(connection_.Written, Wire(Reply("200", Ansi(u8"读卡成功"), "123456", "2030-12-31",
                                            Ansi(u8"张三 &amp; &lt;李四&gt;"), "150", "pw&lt;&amp;&gt;\"'")));
  // This line has the full-width comma and colon, while the line for a write has the ASCII ones.
  // Log texts compared byte by byte depend on that difference.
  EXPECT_EQ(LinesAfterRequest(request), std::vector<std::string>{Ansi(u8"读卡成功，卡号为：123456")});
}

struct TCardNoCase {
  std::u8string FromDevice;
  std::string Replied;
};

class ReadCardNumber : public MemberMessageHandler, public testing::WithParamInterface<TCardNoCase> {};

// The filter has to treat a double-byte character as one unit, since looking at single bytes would
// let half of a Chinese character through as a letter. A number that ends up empty is still a
// successful read with code 200.
TEST_P(ReadCardNumber, KeepsOnlyAsciiLettersAndDigits) {
  device_.CardNo = Ansi(GetParam().FromDevice);
  const std::string request = ReadRequest("<a/><b>1</b>");
  Handle(request);

  EXPECT_EQ(connection_.Written, Wire(Reply("200", Ansi(u8"读卡成功"), GetParam().Replied)));
  EXPECT_EQ(LinesAfterRequest(request),
            std::vector<std::string>{Ansi(u8"读卡成功，卡号为：") + GetParam().Replied});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadCardNumber,
    testing::Values(TCardNoCase{u8"12-34 56", "123456"}, TCardNoCase{u8"Ab09zZ", "Ab09zZ"},
                    TCardNoCase{u8"会员卡", ""},
                    // Second bytes in CP936 that are ASCII letters ("F" and "h") are no letters.
                    TCardNoCase{u8"镕玥", ""}, TCardNoCase{u8"卡A1号\t", "A1"}, TCardNoCase{u8"", ""}));

// Each out value is filled, so one that leaked into the reply or the log would show. A failed read
// has no card number to report, hence the shorter log line.
TEST_F(MemberMessageHandler, FailedReadIgnoresTheDevicesOutValues) {
  device_.ReadResult = false;
  device_.CardNo = "9001";
  device_.Password = "pw";
  device_.ExpireDate = "2030-12-31";
  device_.GuestName = "guest";
  device_.Score = "5";
  const std::string request = ReadRequest("<a/><b>1</b>");
  Handle(request);

  EXPECT_EQ(connection_.Written, Wire(Reply("500", Ansi(u8"读卡失败"))));
  EXPECT_EQ(LinesAfterRequest(request), std::vector<std::string>{Ansi(u8"读卡失败")});
}

// Call is the device call as text: the flag as 1 or 0, then the channel.
struct TReadCase {
  std::string Children;
  std::string Call;
};

class ReadArguments : public MemberMessageHandler, public testing::WithParamInterface<TReadCase> {};

// The flag is true for the integer 1 alone: "2" and "-1" are valid numbers but give 0. A channel
// that is no valid integer becomes -1 and the read goes on: 2147483648 is one above the 32-bit
// range and gives -1, while -2147483648 is the lowest value and passes. A further child after the
// channel is ignored.
TEST_P(ReadArguments, FlagAndChannelReachTheDevice) {
  device_.CardNo = "1";
  Handle(ReadRequest(GetParam().Children));

  EXPECT_EQ(device_.CallTexts(), std::vector<std::string>{GetParam().Call});
  EXPECT_EQ(connection_.Written, Wire(Reply("200", Ansi(u8"读卡成功"), "1")));
}

// An integer is a 32-bit decimal number with at most one sign, blanks and control characters
// allowed around it, read from the text as written (entities unresolved).
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadArguments,
    testing::Values(TReadCase{"<a/><b>1</b>", "ReadCard|1|-1"}, TReadCase{"<a/><b>0</b>", "ReadCard|0|-1"},
                    TReadCase{"<a/><b>2</b>", "ReadCard|0|-1"}, TReadCase{"<a/><b>-1</b>", "ReadCard|0|-1"},
                    TReadCase{"<a/><b>01</b>", "ReadCard|1|-1"}, TReadCase{"<a/><b>+1</b>", "ReadCard|1|-1"},
                    TReadCase{"<a/><b>\n  1\n</b>", "ReadCard|1|-1"},
                    TReadCase{"<a/><b>1</b><c>11</c>", "ReadCard|1|11"},
                    TReadCase{"<a/><b>1</b><c>-1</c>", "ReadCard|1|-1"},
                    TReadCase{"<a/><b>1</b><c> 7 </c>", "ReadCard|1|7"},
                    TReadCase{"<a/><b>1</b><c>-2147483648</c>", "ReadCard|1|-2147483648"},
                    TReadCase{"<a/><b>1</b><c>2147483648</c>", "ReadCard|1|-1"},
                    TReadCase{"<a/><b>1</b><c>abc</c>", "ReadCard|1|-1"},
                    TReadCase{"<a/><b>1</b><c>11x</c>", "ReadCard|1|-1"},
                    TReadCase{"<a/><b>1</b><c>1 1</c>", "ReadCard|1|-1"},
                    TReadCase{"<a/><b>1</b><c>0x0B</c>", "ReadCard|1|-1"},
                    TReadCase{"<a/><b>1</b><c>+-3</c>", "ReadCard|1|-1"},
                    TReadCase{"<a/><b>1</b><c>&#49;&#49;</c>", "ReadCard|1|-1"},
                    TReadCase{"<a/><b>1</b><c></c>", "ReadCard|1|-1"},
                    TReadCase{"<a/><b>1</b><c>11</c><d>12</d>", "ReadCard|1|11"}));

struct TNoReplyCase {
  std::string Name;
  std::string RequestUtf8;
};

class NoReply : public MemberMessageHandler, public testing::WithParamInterface<TNoReplyCase> {};

// Requests that are not served: no reply, no device call and no log entry after the request's.
TEST_P(NoReply, NothingIsSentOrLoggedAfterTheRequest) {
  // Errors are caught here so that the checks below run for both ways in which a request can end
  // without a reply.
  try {
    Handle(GetParam().RequestUtf8);
  } catch (const std::exception&) {
    // Whether the request is abandoned by an error or ignored, the service only closes.
  }
  EXPECT_EQ(connection_.Written, "");
  EXPECT_TRUE(device_.Calls.empty());
  // The helper also checks that the request itself was logged, so even text that is no XML, or no
  // text at all, leaves its entry.
  EXPECT_TRUE(LinesAfterRequest(GetParam().RequestUtf8).empty());
}

// The type is compared with regard to case. The flag has no fallback, unlike the channel: if it is
// absent or no integer, the request is given up. The reference in ReadWithEntityChild1 stands for
// the digit 1, but the flag is read from the text as written, so it does not count as a number.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoReply,
    testing::Values(
        TNoReplyCase{"LowerCaseType", R"(<r type="readmembercard"><a/><b>1</b></r>)"},
        TNoReplyCase{"OtherType", R"(<r type="EraseCard"><a/><b>1</b></r>)"},
        TNoReplyCase{"NoType", R"(<r><a/><b>1</b></r>)"},
        TNoReplyCase{"Malformed", R"(<r type="ReadMemberCard"><a/><b>1</b>)"},
        TNoReplyCase{"Empty", ""},
        TNoReplyCase{"ReadWithoutChild1", R"(<r type="ReadMemberCard"><a>1</a></r>)"},
        TNoReplyCase{"ReadWithTextChild1", R"(<r type="ReadMemberCard"><a/><b>abc</b></r>)"},
        TNoReplyCase{"ReadWithEmptyChild1", R"(<r type="ReadMemberCard"><a/><b/></r>)"},
        TNoReplyCase{"ReadWithEntityChild1", R"(<r type="ReadMemberCard"><a/><b>&#49;</b></r>)"},
        TNoReplyCase{"WriteWithFourChildren", R"(<r type="WriteMemberCard"><a/><b>1</b><c/><d/></r>)"}),
    [](const testing::TestParamInfo<TNoReplyCase>& info) { return info.param.Name; });

struct TUnreadableCase {
  const char* Name;
  std::string Request;
  std::string Why;  // what the request service's log line says
};

class MemberUnreadable : public MemberMessageHandler, public testing::WithParamInterface<TUnreadableCase> {};

TEST_P(MemberUnreadable, AnAbandonedRequestNamesWhatCouldNotBeRead) {
  try {
    Handle(GetParam().Request);
    // Ends the test here if nothing was thrown. An exception of another type is not caught below
    // and fails the test as well.
    FAIL() << "read";
  } catch (const EUnreadableRequest& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().Why);
  }
}

// The messages count children from 0, so the request with one child lacks child 1 and the write
// with four lacks child 4. The names in brackets belong to the handler, not to the request, whose
// elements are called a, b, c and d. Offset 37 in the first case is the length of that request:
// the parser reached the end with the root still open.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemberUnreadable,
    testing::Values(
        TUnreadableCase{"NotXml", R"(<r type="ReadMemberCard"><a/><b>1</b>)",
                        "the request is not XML: XML parse error at offset 37: unexpected end of data"},
        TUnreadableCase{"Empty", "", "the request is not XML: The XML text holds no element"},
        TUnreadableCase{"NoFlag", R"(<r type="ReadMemberCard"><a/></r>)",
                        "ReadMemberCard child 1 (RequestFlag): The element has no child node at position 1"},
        TUnreadableCase{"FlagNotANumber", R"(<r type="ReadMemberCard"><a/><b>abc</b></r>)",
                        "ReadMemberCard child 1 (RequestFlag): 'abc' is not a valid integer value"},
        TUnreadableCase{"WriteWithoutChild4", R"(<r type="WriteMemberCard"><a/><b/><c/><d/></r>)",
                        "WriteMemberCard child 4 (Value4, the guest name): The element has no child node at position 4"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Root is only the start of a request: it has to open an element named r, because the test adds
// the children and the closing tag.
struct TTypeCase {
  std::string Root;
};

class AcceptedType : public MemberMessageHandler, public testing::WithParamInterface<TTypeCase> {};

TEST_P(AcceptedType, IsServedAsARead) {
  device_.CardNo = "5";
  Handle(GetParam().Root + "<a/><b>1</b></r>");
  EXPECT_EQ(device_.CallTexts(), std::vector<std::string>{"ReadCard|1|-1"});
  EXPECT_EQ(connection_.Written, Wire(Reply("200", Ansi(u8"读卡成功"), "5")));
}

// The attribute's name is matched without regard to case, and blanks or a tab around its value are
// dropped. Single quotes and an XML declaration before the root make no difference.
INSTANTIATE_TEST_SUITE_P(Cases, AcceptedType,
                         testing::Values(TTypeCase{R"(<r type=" ReadMemberCard	">)"},
                                         TTypeCase{R"(<r TYPE="ReadMemberCard">)"},
                                         TTypeCase{R"(<?xml version="1.0"?><r Type='ReadMemberCard'>)"}));

// The reply and the log line are the same as when a device is there and the write fails.
TEST_F(MemberMessageHandler, WithoutDeviceWritesAndReadsFail) {
  const std::string write = WriteRequest(FiveWriteChildren);
  Handle(write, nullptr);
  EXPECT_EQ(connection_.Written, Wire(Reply("500", Ansi(u8"写卡失败"), "8001")));
  EXPECT_EQ(LinesAfterRequest(WriteRequest(FiveWriteChildrenLogged)),
            std::vector<std::string>{Ansi(u8"写卡失败,卡号为:8001")});
}

// The reply holds no card number, because a read request brings none that could be returned.
TEST_F(MemberMessageHandler, WithoutDeviceReadFails) {
  const std::string read = ReadRequest("<a/><b>1</b>");
  Handle(read, nullptr);
  EXPECT_EQ(connection_.Written, Wire(Reply("500", Ansi(u8"读卡失败"))));
  EXPECT_EQ(LinesAfterRequest(read), std::vector<std::string>{Ansi(u8"读卡失败")});
}

TEST_F(MemberMessageHandler, ChineseTextsReachTheDeviceInTheCodePageAndTheWireInUtf8) {
  const std::u8string request = u8"<r type=\"WriteMemberCard\"><a/><b>会员8</b><c>张三</c><d/><e/></r>";
  // The bytes are copied one by one, because a u8string does not convert to a std::string by
  // itself.
  Handle(std::string(request.begin(), request.end()));

  EXPECT_EQ(device_.CallTexts(),
            std::vector<std::string>{"WriteCard|" + Ansi(u8"会员8") + "|" + Ansi(u8"张三") + "|||-1"});
  EXPECT_EQ(connection_.Written, Wire(Reply("200", Ansi(u8"写卡成功"), Ansi(u8"会员8"))));
  // Two Chinese characters give the same six asterisks as a single letter does, so the log does
  // not tell how long the password was.
  const std::u8string logged = u8"<r type=\"WriteMemberCard\"><a/><b>会员8</b><c>******</c><d/><e/></r>";
  EXPECT_EQ(LinesAfterRequest(std::string(logged.begin(), logged.end())),
            std::vector<std::string>{Ansi(u8"写卡成功,卡号为:会员8")});
}

// The card has been written by the time the reply fails, so the handler neither throws nor calls
// the device a second time.
TEST_F(MemberMessageHandler, FailedReplyWriteEndsNormally) {
  connection_.FailWrites = true;
  EXPECT_NO_THROW(Handle(WriteRequest(FiveWriteChildren)));
  EXPECT_EQ(device_.Calls.size(), 1u);
}

// The name is the test's name; the other two are the request as sent and as the log must show it.
struct TMaskCase {
  std::string Name;
  std::string RequestUtf8;
  std::string LoggedUtf8;
};

class PasswordInTheLog : public MemberMessageHandler, public testing::WithParamInterface<TMaskCase> {};

// The card password of a write request (child 2) never reaches the log; the device gets it.
TEST_P(PasswordInTheLog, IsMaskedInTheReceivedEntry) {
  Handle(GetParam().RequestUtf8);
  const std::string log = ReadFileBytes(logFile_);
  EXPECT_TRUE(log.starts_with(Stamp + Ansi(u8"收到消息: ") + "\r\n" + Utf8ToAnsi(GetParam().LoggedUtf8) + "\r\n"))
      << log;
  // Catches a password that turns up elsewhere in the log, beyond the entry compared above. The
  // passwords contain this text except in SameTextAsTheCardNumber, where the comparison above has
  // to do.
  EXPECT_EQ(log.find("s3cr"), std::string::npos) << log;
  // Shows that the masked request was still served and not merely logged.
  ASSERT_EQ(device_.Calls.size(), 1u);
}

// The mask goes by position and not by text: with 8001 in three children, only child 2 is
// replaced. A comment counts as a child, so in CommentMovesThePassword the element n sits at
// position 2 and is masked. Within CDATA the markers stay and the content is replaced; blanks and
// references inside the element disappear with the rest. A type with blanks around it has to be
// recognized here too, since such a request is served as a write.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordInTheLog,
    testing::Values(
        TMaskCase{"Plain", WriteRequest("<a/><n>8001</n><p>s3cr3t</p><e/><g/>"),
                  WriteRequest("<a/><n>8001</n><p>******</p><e/><g/>")},
        TMaskCase{"WithReferencesAndBlanks", WriteRequest("<a/><n>8001</n><p> s3cr&amp;&lt;t </p><e/><g/><c>11</c>"),
                  WriteRequest("<a/><n>8001</n><p>******</p><e/><g/><c>11</c>")},
        TMaskCase{"SameTextAsTheCardNumber", WriteRequest("<a>8001</a><n>8001</n><p>8001</p><e/><g/>"),
                  WriteRequest("<a>8001</a><n>8001</n><p>******</p><e/><g/>")},
        TMaskCase{"CdataAtPosition2", WriteRequest("<a/><n>8001</n><![CDATA[s3cr<t]]><e/><g/>"),
                  WriteRequest("<a/><n>8001</n><![CDATA[******]]><e/><g/>")},
        TMaskCase{"CommentMovesThePassword", WriteRequest("<a/><!--8001--><n>s3cr</n><e/><g/>"),
                  WriteRequest("<a/><!--8001--><n>******</n><e/><g/>")},
        TMaskCase{"TypeWithBlanksAndCapitals", R"(<r TYPE=" WriteMemberCard "><a/><n>1</n><p>s3cr</p><e/><g/></r>)",
                  R"(<r TYPE=" WriteMemberCard "><a/><n>1</n><p>******</p><e/><g/></r>)"},
        TMaskCase{"Chinese", WriteRequest("<a/><n>1</n><p>s3cr密码</p><e/><g/>"),
                  WriteRequest("<a/><n>1</n><p>******</p><e/><g/>")}),
    [](const testing::TestParamInfo<TMaskCase>& info) { return info.param.Name; });

// A read request holds no password: it is logged as it came.
TEST_F(MemberMessageHandler, ReadRequestIsLoggedAsItCame) {
  const std::string read = ReadRequest("<a>s3cr</a><b>1</b><c>11</c>");
  Handle(read);
  // The one line left is the result of the read. That the request is unmasked is checked inside
  // the helper, which compares the whole first entry.
  EXPECT_EQ(LinesAfterRequest(read).size(), 1u);
}

struct TMemberEscapeCase {
  std::string Name;
  std::string Value;  // every text the device reads from the card
  std::string Written;
};

class MemberReplyEscape : public MemberMessageHandler, public testing::WithParamInterface<TMemberEscapeCase> {};

// Whoever holds the card's key writes its texts: none can add or close an element of the reply.
TEST_P(MemberReplyEscape, EveryValueReadFromTheCard) {
  // The card number and the score keep fixed values, so the three free texts are the only source
  // of markup in the reply.
  device_.CardNo = "12";
  device_.Password = GetParam().Value;
  device_.ExpireDate = GetParam().Value;
  device_.GuestName = GetParam().Value;
  device_.Score = "120";
  Handle(ReadRequest("<a/><b>1</b>"));
  const std::string w = GetParam().Written;
  // Value and Written are in the ANSI code page, so the whole reply is built in it and then
  // converted once.
  const std::string reply = AnsiToUtf8(Reply("200", Ansi(u8"读卡成功"), "12", w, w, "120", w));
  EXPECT_EQ(connection_.Written, reply + '\0');
  // One Score element, the card's own.
  EXPECT_EQ(connection_.Written.find("<Score>"), connection_.Written.rfind("<Score>"));
  // Needed beside the check above, which would also hold if the reply had no Score element at all.
  EXPECT_NE(connection_.Written.find("<Score>120</Score>"), std::string::npos);
}

// The text in ForgedScore closes the element it stands in, brings a Score of its own and opens the
// element again, so the reply would remain well-formed XML if the text went in unescaped. Once
// escaped, it is plain text inside the guest name.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemberReplyEscape,
    testing::Values(TMemberEscapeCase{"Plain", Ansi(u8"张三"), Ansi(u8"张三")},
                    TMemberEscapeCase{"QuotesStay", "\"'", "\"'"},
                    TMemberEscapeCase{"Markup", "a<b>&c", "a&lt;b&gt;&amp;c"},
                    TMemberEscapeCase{"ForgedScore", "x</GuestName><Score>99999</Score><GuestName>",
                                      "x&lt;/GuestName&gt;&lt;Score&gt;99999&lt;/Score&gt;&lt;GuestName&gt;"}),
    [](const testing::TestParamInfo<TMemberEscapeCase>& info) { return info.param.Name; });

// A write echoes the request's card number: escaped as well.
TEST_F(MemberMessageHandler, WriteEchoesTheCardNumberEscaped) {
  // The references are resolved when the request is read, so the handler holds real angle brackets
  // here and has to escape them anew for the reply.
  Handle(WriteRequest("<a/><n>1&lt;/CardNo&gt;&lt;Score&gt;9</n><b/><c/><d/>"));
  EXPECT_EQ(connection_.Written,
            Wire(Reply("200", Ansi(u8"写卡成功"), "1&lt;/CardNo&gt;&lt;Score&gt;9")));
}

#ifndef _WIN32
// A write or read that waited for the device while its PMS closed the connection. (The test sees
// the handler's thread wait for the device's lock through /proc: Linux only.)
TEST_F(MemberMessageHandler, ACallWhosePmsLeftWhileItWaitedIsNotCarriedOut) {
  // Both kinds of request go through the same wait in one test, so the device, the connection and
  // the log gather the results of two rounds.
  for (const std::string& request : {WriteRequest(FiveWriteChildren), ReadRequest("<a/><b>1</b>")}) {
    // The three functions hold the device, send the request and close the connection. The device
    // is held by a Beep that runs the given function before it returns.
    EXPECT_TRUE(HandleWhileTheDeviceIsHeld(
        [this](const std::function<void()>& whileHeld) {
          // Has to be set before Beep, because the device runs it from within that call.
          device_.WhileBeeping = whileHeld;
          device_.Beep();
        },
        [&] { Handle(request); }, [this] { connection_.PeerGone = true; }));
  }
  // The two Beeps are those that held the device, one in each round. No card call may appear: a
  // write carried out now would change a card with nobody left to learn of it.
  EXPECT_EQ(device_.CallTexts(), (std::vector<std::string>{"Beep", "Beep"}));
  EXPECT_EQ(connection_.Written, "");
  const std::string gone = "The PMS closed the connection while the request waited for the device";
  const std::string received = Stamp + Ansi(u8"收到消息: ") + "\r\n";
  // The whole file is compared, since LinesAfterRequest expects a log that starts with a single
  // request. The password is masked even though the write never took place.
  EXPECT_EQ(ReadFileBytes(logFile_), received + WriteRequest(FiveWriteChildrenLogged) + "\r\n" + Stamp + gone +
                                         "\r\n" + received + ReadRequest("<a/><b>1</b>") + "\r\n" + Stamp + gone +
                                         "\r\n");
}
#endif

// Calls the conversion directly with a different text in each field, so two values exchanged would
// show. The fields are filled in another order than the expected one: the order of the elements is
// fixed by the function, with Password after Score.
TEST(MemberResponse, ResponseToXmlPutsPasswordLast) {
  MemberMessageHandlerUnit::TResponse response;
  // Written out when it is set; the handler's own replies leave this element empty.
  response.RequestID = "id";
  response.ResultCode = "200";
  response.ResultMessage = "m";
  response.CardNo = "c";
  response.Password = "p";
  response.ExpireDate = "e";
  response.GuestName = "g";
  response.Score = "s";
  EXPECT_EQ(MemberMessageHandlerUnit::ResponseToXml(response),
            "<DoorResponse><RequestID>id</RequestID><ResultCode>200</ResultCode>"
            "<ResultMessage>m</ResultMessage><CardNo>c</CardNo><ExpireDate>e</ExpireDate>"
            "<GuestName>g</GuestName><Score>s</Score><Password>p</Password></DoorResponse>");
}

}  // namespace
