#include "frame/LogFileUnit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempFolder.h"

namespace {

constexpr TDateTimeParts MorningOfMay27{2014, 5, 27, 9, 5, 1, 0};

TClock FixedClock(TDateTimeParts parts) {
  return [parts] { return parts; };
}

struct TFormatCase {
  const char* name;
  std::string message;
  std::string expected;
};

class LogFileFormat : public testing::TestWithParam<TFormatCase> {};

TEST_P(LogFileFormat, AppendsTimeStampMessageAndLineEnd) {
  TTempFolder folder;
  TLogFile log((folder / "20140527.LOG").string(), FixedClock(MorningOfMay27));
  log.WriteLog(GetParam().message);
  EXPECT_EQ(ReadFileBytes(folder / "20140527.LOG"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, LogFileFormat,
    testing::Values(
        TFormatCase{"Empty", "", "2014-05-27 09:05:01 \r\n"},
        TFormatCase{"Plain", "hello", "2014-05-27 09:05:01 hello\r\n"},
        TFormatCase{"MultiLine", "\xCA\xD5\xB5\xBD\xCF\xFB\xCF\xA2: \r\n<Request/>",
                    "2014-05-27 09:05:01 \xCA\xD5\xB5\xBD\xCF\xFB\xCF\xA2: \r\n<Request/>\r\n"},
        TFormatCase{"BytesAsTheyAre", std::string("a\0b\xFF\x80", 5),
                    std::string("2014-05-27 09:05:01 a\0b\xFF\x80\r\n", 27)}),
    [](const testing::TestParamInfo<TFormatCase>& info) { return info.param.name; });

TEST(LogFile, FirstEntryCreatesTheFileLaterEntriesAppend) {
  TTempFolder folder;
  const auto file = folder / "20140527.LOG";
  TLogFile log(file.string(), FixedClock(MorningOfMay27));
  ASSERT_FALSE(std::filesystem::exists(file));

  log.WriteLog("first");
  EXPECT_EQ(ReadFileBytes(file), "2014-05-27 09:05:01 first\r\n");
  log.WriteLog("second");
  EXPECT_EQ(ReadFileBytes(file), "2014-05-27 09:05:01 first\r\n2014-05-27 09:05:01 second\r\n");
}

// The log holds guests' requests and replies.
TEST(LogFile, MakesTheFileForItsOwnerOnlyUnderUmask000) {
  TTempFolder folder;
  const std::string path = (folder / "20140527.LOG").string();
  TLogFile log(path, FixedClock(MorningOfMay27));
  const mode_t before = ::umask(0);
  log.WriteLog("first");
  ::umask(before);
  EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0600));
}

TEST(LogFile, KeepsWhatAnEarlierRunWrote) {
  TTempFolder folder;
  const auto file = folder / "20140527.LOG";
  WriteFileBytes(file, "2014-05-27 08:00:00 earlier\r\n");
  TLogFile log(file.string(), FixedClock(MorningOfMay27));
  log.WriteLog("later");
  EXPECT_EQ(ReadFileBytes(file), "2014-05-27 08:00:00 earlier\r\n2014-05-27 09:05:01 later\r\n");
}

TEST(LogFile, FileDeletedWhileRunningIsMadeAgain) {
  TTempFolder folder;
  const auto file = folder / "20140527.LOG";
  TLogFile log(file.string(), FixedClock(MorningOfMay27));
  log.WriteLog("one");
  std::filesystem::remove(file);
  log.WriteLog("two");
  EXPECT_EQ(ReadFileBytes(file), "2014-05-27 09:05:01 two\r\n");
}

TEST(LogFile, AfterMidnightWritesIntoTheStartDaysFileWithTheNewDate) {
  TTempFolder folder;
  TDateTimeParts now{2014, 5, 27, 23, 59, 0, 0};
  const std::string fileName =
      folder.Folder() + FormatDateTime("yyyymmdd", now) + ".LOG";  // as the program names it
  TLogFile log(fileName, [&now] { return now; });

  log.WriteLog("before midnight");
  now = {2014, 5, 28, 0, 1, 0, 0};
  log.WriteLog("after midnight");

  EXPECT_EQ(ReadFileBytes(folder / "20140527.LOG"),
            "2014-05-27 23:59:00 before midnight\r\n2014-05-28 00:01:00 after midnight\r\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "20140528.LOG"));
}

// Failures that hold for every user, root included.
struct TUnwritableCase {
  const char* name;
  const char* relativePath;
};

class LogFileUnwritable : public testing::TestWithParam<TUnwritableCase> {};

TEST_P(LogFileUnwritable, ReturnsNormallyAndWritesNothing) {
  TTempFolder folder;
  std::filesystem::create_directory(folder / "AFolder.LOG");
  TLogFile log((folder / GetParam().relativePath).string(), FixedClock(MorningOfMay27));

  log.WriteLog("lost");
  log.WriteLog("lost again");

  std::vector<std::filesystem::path> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path()))
    entries.push_back(entry.path());
  EXPECT_EQ(entries, std::vector<std::filesystem::path>{folder / "AFolder.LOG"});
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LogFileUnwritable,
    testing::Values(TUnwritableCase{"NameOfAFolder", "AFolder.LOG"},
                    TUnwritableCase{"MissingFolder", "Missing/20140527.LOG"}),
    [](const testing::TestParamInfo<TUnwritableCase>& info) { return info.param.name; });

TEST(LogFile, FailingClockLosesTheEntryQuietly) {
  TTempFolder folder;
  const auto file = folder / "20140527.LOG";
  TLogFile log(file.string(), []() -> TDateTimeParts { throw std::runtime_error("no clock"); });
  log.WriteLog("lost");
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
