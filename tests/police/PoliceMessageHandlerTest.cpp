/*
 * Runs the message handler against a scripted device, a connection held in memory and a log whose
 * clock stands still. A request is logged first, then the device is read, and the guest or the
 * lack of one becomes an XML reply that is logged and written. The tests compare the written bytes
 * and the whole log text, so a line too many or in the wrong order fails as well.
 */
#include "police/PoliceMessageHandlerUnit.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "FakeConnection.h"
#include "FakePolice.h"
#include "PoliceLogTestSupport.h"
#include "platform/CodePage.h"
#include "platform/DescriptorLimit.h"
#ifdef _WIN32
#include "common/Gb18030CodePageWindows.h"
#endif

namespace {

// A read as a driver does it: a copy of the guest on the card, or none after logging why.
TFakePolice::TRead ReadCard(TLogFile& log, std::optional<TGuest> guest) {
  // The guest is captured by copy and the log by reference, so the log must outlive the device
  // that holds this function.
  return [&log, guest]() -> std::unique_ptr<TGuest> {
    if (!guest) {
      log.WriteLog("no card");
      return nullptr;
    }
    return std::make_unique<TGuest>(*guest);
  };
}

TGuest CardGuest() {
  TGuest guest;
  guest.IdCardNo = "110101198001010011";
  // The guest's text is in the ANSI code page, so the expected UTF-8 reply shows that the handler
  // converts it.
  guest.Name = Utf8ToAnsi(u8"张三");
  guest.Nationality = Utf8ToAnsi(u8"汉");
  guest.GenderID = "0";
  // The angle brackets and the ampersand are there to be escaped in the reply.
  guest.Address = Utf8ToAnsi(u8"北京市 <东城区> & 1号");
  guest.Birthday = "19800101";
  return guest;
}

// A UTF-8 source literal as bytes.
std::string Utf8Bytes(std::u8string_view text) { return std::string(text.begin(), text.end()); }

// The heading and the message form one log entry: the stamp stands before the heading only, and
// the message starts on the next line.
const std::string Received = Utf8ToAnsi(u8"收到消息: ") + "\r\n";
const std::string Result = Utf8ToAnsi(u8"返回结果: ") + "\r\n";
const std::string EmptyReply = "<PoliceResponse></PoliceResponse>";

class PoliceMessageHandler : public testing::Test {
 protected:
  TStillLog log_;
  TFakeConnection connection_;
};

TEST_F(PoliceMessageHandler, GuestIsLoggedAndSentAsUtf8) {
  TFakePolice device(ReadCard(log_.Log(), CardGuest()));
  TPoliceMessageHandler handler(log_.Log(), &device);

  handler.Handle(connection_, u"<Request>\u8BF7</Request>");

  // CardGuest sets neither the card type nor the salutation, yet the reply carries 11 and 1. Other
  // unset fields appear as empty elements and are not left out.
  const std::string replyUtf8 = Utf8Bytes(
      u8"<PoliceResponse><Guest><RoomNo></RoomNo><EnterTime></EnterTime><IdCardTypeID>11</IdCardTypeID>"
      u8"<IdCardNo>110101198001010011</IdCardNo><Name>张三</Name><Nationality>汉</Nationality>"
      u8"<GenderID>0</GenderID><SalutationID>1</SalutationID><CountryCode></CountryCode>"
      u8"<ProvinceCode></ProvinceCode><Address>北京市 &lt;东城区&gt; &amp; 1号</Address>"
      u8"<Birthday>19800101</Birthday></Guest></PoliceResponse>");
  // A zero byte ends the reply on the wire; the log entry below has none.
  EXPECT_EQ(connection_.Written, replyUtf8 + '\0');
  EXPECT_EQ(device.Reads.load(), 1);
  EXPECT_EQ(log_.Text(), LogEntry(Received + Utf8ToAnsi(u8"<Request>请</Request>")) +
                             LogEntry(Result + Utf8ToAnsi(std::string_view(replyUtf8))));
}

TEST_F(PoliceMessageHandler, NoGuestGivesTheEmptyReplyAfterTheDevicesLine) {
  TFakePolice device(ReadCard(log_.Log(), std::nullopt));
  TPoliceMessageHandler handler(log_.Log(), &device);

  // Even an empty request leads to a read of the card.
  handler.Handle(connection_, u"");

  EXPECT_EQ(connection_.Written, EmptyReply + '\0');
  EXPECT_EQ(device.Reads.load(), 1);
  EXPECT_EQ(log_.Text(), LogEntry(Received) + LogEntry("no card") + LogEntry(Result + EmptyReply));
}

TEST_F(PoliceMessageHandler, NoDeviceGivesTheEmptyReply) {
  TPoliceMessageHandler handler(log_.Log(), nullptr);

  handler.Handle(connection_, u"anything");

  EXPECT_EQ(connection_.Written, EmptyReply + '\0');
  EXPECT_EQ(log_.Text(), LogEntry(Received + "anything") + LogEntry(Result + EmptyReply));
}

// A character beyond GBK is logged whole in GB18030; half a surrogate pair, no character at all,
// as one question mark.
TEST_F(PoliceMessageHandler, CharacterBeyondGbkIsLoggedWholeAndHalfAPairAsAQuestionMark) {
#ifdef _WIN32
  if (AvailableGb18030CodePage() != Gb18030CodePage) GTEST_SKIP() << "this system lacks code page 54936 (GB18030)";
#endif
  TPoliceMessageHandler handler(log_.Log(), nullptr);

  // The literal is split because a hex escape takes every hex digit that follows: without the
  // split, the "c" would become part of \xD800.
  handler.Handle(connection_, u"a\U0001F600b\xD800" u"c");

  // U+1F600 lies 62976 above U+10000. Divided by 12600, 1260 and 10 this gives 4, 9, 123 and a
  // rest of 6, hence the bytes 0x94, 0x39, 0xFC and 0x36.
  EXPECT_EQ(log_.Text(), LogEntry(Received + "a\x94\x39\xFC\x36" "b?c") + LogEntry(Result + EmptyReply));
}

TEST_F(PoliceMessageHandler, GuestThatCannotBeWrittenSendsAndLogsNoReply) {
  TGuest guest = CardGuest();
  guest.GenderID = "x";
  TFakePolice device(ReadCard(log_.Log(), guest));
  TPoliceMessageHandler handler(log_.Log(), &device);

  // The exception comes before anything is written or the result is logged, so only the request
  // leaves a trace.
  EXPECT_THROW(handler.Handle(connection_, u"r"), std::invalid_argument);

  EXPECT_EQ(connection_.Written, "");
  EXPECT_EQ(log_.Text(), LogEntry(Received + "r"));
}

// A read the program had no descriptor for says nothing about the card: no reply at all (the
// connection closes), rather than the empty one that says there is no card, and a line why.
TEST_F(PoliceMessageHandler, ReadWithoutAResourceSendsNoReplyAndLogsWhy) {
  TFakePolice device([]() -> std::unique_ptr<TGuest> {
    throw EOutOfDescriptors("the card could not be read: no descriptor left");
  });
  TPoliceMessageHandler handler(log_.Log(), &device);

  // The handler logs the reason and still lets the exception through to its caller.
  EXPECT_THROW(handler.Handle(connection_, u"r"), EOutOfDescriptors);

  EXPECT_EQ(connection_.Written, "");
  EXPECT_EQ(log_.Text(), LogEntry(Received + "r") + LogEntry(Utf8ToAnsi(u8"读卡未完成，不回复: ") +
                                                             "the card could not be read: no descriptor left"));
}

TEST_F(PoliceMessageHandler, FailedReplyWriteEndsNormally) {
  TFakePolice device(ReadCard(log_.Log(), CardGuest()));
  TPoliceMessageHandler handler(log_.Log(), &device);
  connection_.FailWrites = true;

  // The connection throws std::system_error on the write; the handler keeps it from its caller.
  EXPECT_NO_THROW(handler.Handle(connection_, u"r"));
  EXPECT_EQ(device.Reads.load(), 1);
}

}  // namespace
