/*
 * Drives the card reader's driver with a scripted adapter and, in most tests, a clock moved by
 * hand. ReadGuest starts the engine, reloads it after a failed start if the interval allows, and
 * reads the card into a zeroed record even when the start failed. The record's fields then become
 * a guest. RecentPhoto gives the photo of the last read while that read is recent and succeeded.
 * Log texts are compared whole, so repeated or missing lines show up.
 */
#include "police/ZRD700KPoliceUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include "DescriptorDrought.h"
#endif
#include "PoliceLogTestSupport.h"
#include "platform/CodePage.h"
#include "platform/DescriptorLimit.h"

namespace {

// Offsets and lengths of the card record's text fields.
struct TField {
  std::size_t offset;
  std::size_t length;
};
// The fields lie back to back, each offset being the one before plus its length: 0 + 50 = 50, 50 +
// 6 = 56, up to 222 + 50 = 272, where the ignored part begins.
constexpr TField NameField{0, 50};
constexpr TField SexField{50, 6};
constexpr TField NationField{56, 20};
constexpr TField BirthDateField{76, 16};
constexpr TField AddressField{92, 130};
constexpr TField IdNumberField{222, 50};

// An adapter that a test scripts, and what it saw. Like the adapter library, it releases its
// engine when the reader refuses to start, and starts no engine until it is reloaded.
struct TFakeAdapter : TZRD700KAdapter {
  // Returns 0 once started. A start without a reader clears engineLoaded, so plugging the reader
  // in is not enough: later starts fail until ReloadScanner has run.
  int32_t InitScanner() override {
    ++initCalls;
    if (!engineLoaded) return 1;
    engineLoaded = readerPlugged;
    return readerPlugged ? 0 : 1;
  }

  // Loads the engine without starting it; the caller has to call InitScanner again.
  int32_t ReloadScanner() override {
    ++reloadCalls;
    engineLoaded = true;
    return 0;
  }

  // Does not look at engineLoaded, so a test can have a card read although the start failed.
  int32_t ReadCard(IdCardInfo& info) override {
    const auto* record = reinterpret_cast<const char*>(&info);
    // Checked before the card is copied in, to see the record just as the driver passed it.
    recordZeroOnEntry.push_back(std::all_of(record, record + sizeof info, [](char c) { return c == 0; }));
    if (readResult == 0) std::memcpy(&info, card.data(), sizeof info);
    // Like the adapter, a read deletes the photo and writes the new one, which takes a while.
    const char mark = static_cast<char>('A' + reads++ % 2);
    // A failed read removes the photo too. The marks alternate, so the first read leaves 64 times
    // 'A' and the second 64 times 'B'.
    SetPhoto(std::nullopt);
    if (readResult != 0) return readResult;
    // The lock is free between the two SetPhoto calls, so a CardPhoto call at this point gets half
    // a photo. Keeping reads and photo requests apart is left to the driver.
    SetPhoto(std::string(32, mark));
    std::this_thread::yield();
    SetPhoto(std::string(64, mark));
    return readResult;
  }

  std::optional<std::string> CardPhoto() override {
    const std::lock_guard guard(photoLock);
    return photo;
  }

  void SetPhoto(std::optional<std::string> bytes) {
    const std::lock_guard guard(photoLock);
    photo = std::move(bytes);
  }

  void PutField(TField field, const std::string& bytes) {
    // A failed assertion leaves only this method, and the test goes on. No zero byte is added, so
    // a text as long as its field runs straight into the next one.
    ASSERT_LE(bytes.size(), field.length);
    std::memcpy(card.data() + field.offset, bytes.data(), bytes.size());
  }

  bool readerPlugged = true;
  bool engineLoaded = true;
  int32_t readResult = 0;
  // All zero by default: such a card is still read with success and gives a guest with an empty
  // name.
  std::array<char, sizeof(IdCardInfo)> card{};
  int initCalls = 0;
  int reloadCalls = 0;
  int reads = 0;
  std::mutex photoLock;
  std::optional<std::string> photo;  // guarded by photoLock
  // One entry for each ReadCard call, so its size also counts the reads.
  std::vector<bool> recordZeroOnEntry;
};

class ZRD700KPolice : public testing::Test {
 protected:
  // Members are initialised in the order of their declaration, so folder_ must stay above option_,
  // whose path is built from it.
  ZRD700KPolice() : option_((folder_ / "Option.ini").string()) { option_.Load(); }

  // Each call makes a driver with no memory of earlier requests. A test about reload intervals,
  // logged losses or recent photos must keep one driver throughout.
  TZRD700KPolice Driver() {
    return TZRD700KPolice(log_.Log(), option_, Adapter, {}, [this] { return now_; });
  }

  // Moves the driver's clock without sleeping, so the limits can be tested to the millisecond.
  void Wait(std::chrono::milliseconds span) { now_ += span; }

  TFakeAdapter Adapter;
  TStillLog log_;
  TTempFolder folder_;
  TOption option_;
  std::chrono::steady_clock::time_point now_;
  const std::string portOpenFailed_ = Utf8ToAnsi(u8"端口打开失败: ");
  const std::string readFailed_ = Utf8ToAnsi(u8"读卡内信息失败: ");
  const std::string readerLost_ = Utf8ToAnsi(u8"读卡器不可用: ");
  const std::string readerBack_ = Utf8ToAnsi(u8"读卡器已恢复: ");
};

TEST_F(ZRD700KPolice, EngineStartFailsLogsThePortNameAndTheFailedRead) {
  Adapter.readerPlugged = false;
  Adapter.readResult = 1;

  // The start fails, the engine is reloaded, the second start fails too, and the card is read all
  // the same.
  EXPECT_EQ(Driver().ReadGuest(), nullptr);
  EXPECT_EQ(log_.Text(),
            LogEntry(portOpenFailed_ + "COM1") + LogEntry(readerLost_ + "COM1") + LogEntry(readFailed_));
  EXPECT_EQ(Adapter.initCalls, 2) << "started once more after a reload";
  EXPECT_EQ(Adapter.reloadCalls, 1);
  EXPECT_EQ(Adapter.recordZeroOnEntry.size(), 1u);
}

TEST_F(ZRD700KPolice, EngineStartFailureNamesTheStoredPortName) {
  option_.SetPortName("USB2");
  Adapter.readerPlugged = false;
  Adapter.readResult = 1;

  EXPECT_EQ(Driver().ReadGuest(), nullptr);
  EXPECT_EQ(log_.Text(),
            LogEntry(portOpenFailed_ + "USB2") + LogEntry(readerLost_ + "USB2") + LogEntry(readFailed_));
}

// The reader is unplugged before the first request and plugged in later: requests within the
// reload interval fail at once, each with the failed start logged; the first request after it
// reloads the engine and reads the card. The loss and the return are logged once each.
TEST_F(ZRD700KPolice, AnUnpluggedReaderIsReloadedAtMostOnceEveryInterval) {
  Adapter.readerPlugged = false;
  Adapter.PutField(NameField, "X");
  Adapter.readResult = 1;
  TZRD700KPolice driver = Driver();
  const std::string failedStart = LogEntry(portOpenFailed_ + "COM1");

  // At 0 ms the failed start is followed by the first reload.
  EXPECT_EQ(driver.ReadGuest(), nullptr);
  Wait(std::chrono::milliseconds(4999));
  EXPECT_EQ(driver.ReadGuest(), nullptr);
  EXPECT_EQ(Adapter.reloadCalls, 1);
  Wait(std::chrono::milliseconds(1));
  // At 5000 ms the interval has just passed: the limit itself already allows a reload, while 4999
  // ms did not.
  EXPECT_EQ(driver.ReadGuest(), nullptr);
  EXPECT_EQ(Adapter.reloadCalls, 2) << "reloaded again once the interval has passed";

  Adapter.readerPlugged = true;
  Wait(std::chrono::seconds(1));
  // At 6000 ms the reader is back, but the last reload was only 1000 ms ago, so the engine stays
  // released.
  EXPECT_EQ(driver.ReadGuest(), nullptr);
  EXPECT_EQ(Adapter.reloadCalls, 2) << "the engine stays released until the next reload";
  Adapter.readResult = 0;
  Wait(std::chrono::seconds(4));
  // At 10000 ms, 5000 ms after the second reload, the third one brings the engine back and the
  // card is read.
  const auto guest = driver.ReadGuest();
  ASSERT_NE(guest, nullptr);
  EXPECT_EQ(guest->Name, "X");
  // The engine now starts at the first try, so no further reload is made.
  EXPECT_NE(driver.ReadGuest(), nullptr);
  EXPECT_EQ(Adapter.reloadCalls, 3);

  // Four requests failed, each with its own start and read lines, but the loss is logged with the
  // first only. The fifth logs just the return: a start that works after the reload leaves no
  // failure line.
  EXPECT_EQ(log_.Text(), failedStart + LogEntry(readerLost_ + "COM1") + LogEntry(readFailed_) +  //
                             failedStart + LogEntry(readFailed_) + failedStart + LogEntry(readFailed_) +
                             failedStart + LogEntry(readFailed_) + LogEntry(readerBack_ + "COM1"));
}

TEST_F(ZRD700KPolice, AReaderLostAfterServingIsLoggedOnceAndBackOnce) {
  TZRD700KPolice driver = Driver();
  ASSERT_NE(driver.ReadGuest(), nullptr);
  Adapter.readerPlugged = false;
  // With readResult still 0, the log holds lines about the reader but none about failed reads.
  EXPECT_NE(driver.ReadGuest(), nullptr) << "the fake's card is still read";
  Wait(ReaderReloadInterval);
  EXPECT_NE(driver.ReadGuest(), nullptr);
  Adapter.readerPlugged = true;
  Wait(ReaderReloadInterval);
  EXPECT_NE(driver.ReadGuest(), nullptr);
  EXPECT_NE(driver.ReadGuest(), nullptr);

  const std::string failedStart = LogEntry(portOpenFailed_ + "COM1");
  // The second failed start adds its own line but no second loss, and the last read adds nothing
  // after the return.
  EXPECT_EQ(log_.Text(),
            failedStart + LogEntry(readerLost_ + "COM1") + failedStart + LogEntry(readerBack_ + "COM1"));
}

TEST_F(ZRD700KPolice, FailedReadLogsOneLine) {
  Adapter.readResult = 1;

  EXPECT_EQ(Driver().ReadGuest(), nullptr);
  EXPECT_EQ(log_.Text(), LogEntry(readFailed_));
}

TEST_F(ZRD700KPolice, ReadIsTriedEvenWhenTheEngineDidNotStart) {
  Adapter.readerPlugged = false;
  Adapter.PutField(NameField, "X");

  const auto guest = Driver().ReadGuest();
  ASSERT_NE(guest, nullptr);
  EXPECT_EQ(guest->Name, "X");
  EXPECT_EQ(log_.Text(), LogEntry(portOpenFailed_ + "COM1") + LogEntry(readerLost_ + "COM1"));
}

TEST_F(ZRD700KPolice, CardFieldsGoToTheGuest) {
  Adapter.PutField(NameField, Utf8ToAnsi(u8"张三"));
  Adapter.PutField(SexField, Utf8ToAnsi(u8"男"));
  Adapter.PutField(NationField, Utf8ToAnsi(u8"汉"));
  Adapter.PutField(BirthDateField, "19800101");
  Adapter.PutField(AddressField, Utf8ToAnsi(u8"北京市东城区1号"));
  Adapter.PutField(IdNumberField, "110101198001010011");
  // 272 is the end of the ID number field, 222 + 50.
  std::memset(Adapter.card.data() + 272, 'z', sizeof(IdCardInfo) - 272);  // fields the driver ignores

  const auto guest = Driver().ReadGuest();
  ASSERT_NE(guest, nullptr);
  EXPECT_EQ(guest->Name, Utf8ToAnsi(u8"张三"));
  EXPECT_EQ(guest->GenderID, "0");
  EXPECT_EQ(guest->Nationality, Utf8ToAnsi(u8"汉"));
  EXPECT_EQ(guest->Birthday, "19800101");
  EXPECT_EQ(guest->Address, Utf8ToAnsi(u8"北京市东城区1号"));
  EXPECT_EQ(guest->IdCardNo, "110101198001010011");
  // The card gives no value for these four, so they stay empty.
  EXPECT_EQ(guest->RoomNo, "");
  EXPECT_EQ(guest->EnterTime, "");
  EXPECT_EQ(guest->CountryCode, "");
  EXPECT_EQ(guest->ProvinceCode, "");
  // A read without trouble logs nothing.
  EXPECT_EQ(log_.Text(), "");
}

TEST_F(ZRD700KPolice, FieldFillingItsWholeWidthIsTakenWhole) {
  const std::string name(50, 'N');
  Adapter.PutField(NameField, name);
  // A driver that looked only for a zero byte would read on past the name's 50 bytes and take
  // "SEXSEX" with it.
  Adapter.PutField(SexField, "SEXSEX");  // follows the name with no zero byte between
  Adapter.PutField(AddressField, std::string(130, 'A'));
  Adapter.PutField(IdNumberField, std::string(50, '1'));

  const auto guest = Driver().ReadGuest();
  ASSERT_NE(guest, nullptr);
  EXPECT_EQ(guest->Name, name);
  EXPECT_EQ(guest->Address, std::string(130, 'A'));
  EXPECT_EQ(guest->IdCardNo, std::string(50, '1'));
}

TEST_F(ZRD700KPolice, FieldEndsAtItsFirstZeroByte) {
  // The length 9 is given because the constructor for a plain literal would stop at the zero byte
  // and leave "Hidden" out.
  Adapter.PutField(NameField, std::string("Li\0Hidden", 9));

  const auto guest = Driver().ReadGuest();
  ASSERT_NE(guest, nullptr);
  EXPECT_EQ(guest->Name, "Li");
}

struct TSexCase {
  const char* name;
  std::string sexUtf8;
  const char* genderId;
};

class ZRD700KPoliceSex : public ZRD700KPolice, public testing::WithParamInterface<TSexCase> {};

TEST_P(ZRD700KPoliceSex, MaleIsZeroAnythingElseOne) {
  Adapter.PutField(SexField, Utf8ToAnsi(std::string_view(GetParam().sexUtf8)));
  const auto guest = Driver().ReadGuest();
  ASSERT_NE(guest, nullptr);
  EXPECT_EQ(guest->GenderID, GetParam().genderId);
}

// The text is trimmed and then compared whole, so blanks around the male sign do no harm but a
// further character does. "Blanks" fills all six bytes and so has no zero byte after it.
INSTANTIATE_TEST_SUITE_P(
    Texts, ZRD700KPoliceSex,
    testing::Values(TSexCase{"Male", "\xE7\x94\xB7", "0"},
                    TSexCase{"MaleFollowedByBlanks", "\xE7\x94\xB7   ", "0"},
                    TSexCase{"MaleBetweenTabAndLineEnd", "\t\xE7\x94\xB7\r\n", "0"},
                    TSexCase{"Female", "\xE5\xA5\xB3", "1"},
                    TSexCase{"Empty", "", "1"},
                    TSexCase{"Blanks", "      ", "1"},
                    TSexCase{"MaleWithMore", "\xE7\x94\xB7\xE6\x80\xA7", "1"},
                    TSexCase{"Latin", "M", "1"}),
    [](const testing::TestParamInfo<TSexCase>& info) { return info.param.name; });

struct TTrimCase {
  const char* name;
  std::string raw;
  std::string expected;
};

class ZRD700KPoliceTrim : public ZRD700KPolice, public testing::WithParamInterface<TTrimCase> {};

TEST_P(ZRD700KPoliceTrim, BlanksAndControlBytesAtBothEndsAreRemoved) {
  // The raw bytes go in without conversion, so the expected text is the same bytes less those
  // trimmed.
  Adapter.PutField(AddressField, GetParam().raw);
  const auto guest = Driver().ReadGuest();
  ASSERT_NE(guest, nullptr);
  EXPECT_EQ(guest->Address, GetParam().expected);
}

// Only the ends are trimmed: the tab inside "No. 1\tRoad" stays. Bytes above 0x7F are negative
// where char is signed, so a plain comparison with a blank would wrongly strip the Chinese text.
INSTANTIATE_TEST_SUITE_P(
    Texts, ZRD700KPoliceTrim,
    testing::Values(TTrimCase{"Blanks", "  No. 1 Road  ", "No. 1 Road"},
                    TTrimCase{"TabsAndLineEnds", "\t\r\nNo. 1\tRoad\r\n\t", "No. 1\tRoad"},
                    TTrimCase{"InnerBlanksKept", "No.  1   Road", "No.  1   Road"},
                    TTrimCase{"OnlyBlanks", " \t\r\n ", ""},
                    TTrimCase{"ChineseWithBlanks", " \xB1\xB1\xBE\xA9 \xCA\xD0 ", "\xB1\xB1\xBE\xA9 \xCA\xD0"}),
    [](const testing::TestParamInfo<TTrimCase>& info) { return info.param.name; });

TEST_F(ZRD700KPolice, EveryReadStartsTheEngineAndGetsAZeroedRecord) {
  Adapter.card.fill('x');
  TZRD700KPolice driver = Driver();
  ASSERT_NE(driver.ReadGuest(), nullptr);
  // The second card is blank, so any 'x' in the second guest would be left over from the first
  // read.
  Adapter.card.fill(0);
  const auto second = driver.ReadGuest();
  ASSERT_NE(second, nullptr);

  EXPECT_EQ(Adapter.initCalls, 2);
  EXPECT_EQ(Adapter.recordZeroOnEntry, (std::vector<bool>{true, true}));
  EXPECT_EQ(second->Name, "") << "nothing carried over from the first read";
}

TEST_F(ZRD700KPolice, ShowOptionsShowsTheGivenDialog) {
  int shown = 0;
  TZRD700KPolice driver(log_.Log(), option_, Adapter, [&shown] { ++shown; });
  driver.ShowOptions();
  EXPECT_EQ(shown, 1);

  // Without a dialog the call does nothing.
  TZRD700KPolice withoutDialog(log_.Log(), option_, Adapter);
  EXPECT_NO_THROW(withoutDialog.ShowOptions());
}

// The photo of a read goes out for a minute after it, and only after a read that succeeded.
TEST_F(ZRD700KPolice, GivesThePhotoOfARecentSuccessfulReadOnly) {
  TZRD700KPolice driver = Driver();
  EXPECT_EQ(driver.RecentPhoto(), std::nullopt) << "no read yet";
  ASSERT_NE(driver.ReadGuest(), nullptr);
  EXPECT_EQ(driver.RecentPhoto(), std::string(64, 'A'));
  Wait(PhotoLifetime);
  // The lifetime includes its last moment: the photo still goes out at exactly PhotoLifetime and
  // is held back one millisecond later.
  EXPECT_EQ(driver.RecentPhoto(), std::string(64, 'A'));
  Wait(std::chrono::milliseconds(1));
  EXPECT_EQ(driver.RecentPhoto(), std::nullopt) << "older than a minute";
  ASSERT_NE(driver.ReadGuest(), nullptr);
  EXPECT_EQ(driver.RecentPhoto(), std::string(64, 'B'));
  Adapter.readResult = 1;
  EXPECT_EQ(driver.ReadGuest(), nullptr);
  EXPECT_EQ(driver.RecentPhoto(), std::nullopt) << "the last read failed";
}

#ifndef _WIN32
// A read or a photo that failed while the process had no descriptor left says nothing about the
// card: the driver throws instead of answering "no card" or "no photo". Once descriptors are
// free again, a failure is the card's again.
TEST_F(ZRD700KPolice, AFailureWithoutADescriptorLeftIsNoAnswer) {
  TZRD700KPolice driver = Driver();
  // This read makes a photo recent; without it RecentPhoto would answer "no photo" for a reason
  // that has nothing to do with descriptors.
  ASSERT_NE(driver.ReadGuest(), nullptr);
  Adapter.SetPhoto(std::nullopt);
  Adapter.readResult = 1;
  // UBSan checks an object's type once, and needs a descriptor for that: the exception's is
  // checked here, while there are descriptors.
  try {
    throw EOutOfDescriptors("before the drought");
  } catch (const EOutOfDescriptors&) {
  }
  {
    TDescriptorDrought drought;
    ASSERT_TRUE(drought.Dry());
    // Nothing but flags while the drought lasts: the sanitizers' checks need descriptors.
    bool photoThrew = false;
    // The photo is asked for before the read, as a failed read would itself be a reason to give no
    // photo.
    try {
      driver.RecentPhoto();
    } catch (const EOutOfDescriptors&) {
      photoThrew = true;
    }
    bool readThrew = false;
    try {
      driver.ReadGuest();
    } catch (const EOutOfDescriptors&) {
      readThrew = true;
    }
    // Ended before the checks below, which may need descriptors themselves.
    drought.End();
    EXPECT_TRUE(photoThrew);
    EXPECT_TRUE(readThrew);
  }
  EXPECT_EQ(driver.ReadGuest(), nullptr);
  // The one line comes from the read after the drought; the read that threw logged no failed read.
  EXPECT_EQ(log_.Text(), LogEntry(readFailed_));
}
#endif

// A photo read while reads rewrite the file is always one read's whole photo.
TEST(ZRD700KPolicePhoto, IsNeverCutByARead) {
  TFakeAdapter adapter;
  TStillLog log;
  TTempFolder folder;
  TOption option((folder / "Option.ini").string());
  option.Load();
  TZRD700KPolice driver(log.Log(), option, adapter);
  // Puts a whole photo in place before the thread starts, so the first look already has one to
  // find.
  ASSERT_NE(driver.ReadGuest(), nullptr);
  std::atomic<bool> reading = true;
  std::thread reader([&] {
    for (int read = 0; read < 2000; ++read) driver.ReadGuest();
    reading = false;
  });
  int cut = 0;
  int whole = 0;
  // Looks at least once, even if the thread has finished its reads by then.
  do {
    const std::optional<std::string> photo = driver.RecentPhoto();
    // Whole means 64 equal bytes. A photo of 32 bytes, a mix of two reads or no photo at all
    // counts as cut.
    if (photo && photo->size() == 64 && photo->find_first_not_of(photo->front()) == std::string::npos)
      ++whole;
    else
      ++cut;
  } while (reading);
  // The thread uses the driver and the flag by reference, so it must end before they go.
  reader.join();
  EXPECT_EQ(cut, 0);
  EXPECT_GT(whole, 0);
}

}  // namespace
