#include "frame/LogFileUnit.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <set>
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

#ifndef _WIN32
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
#endif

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


namespace fs = std::filesystem;

std::set<std::string> Names(const TTempFolder& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.Path())) names.insert(entry.path().filename().string());
  return names;
}

// A log folder as a hotel's may look after a while, on 2014-05-27 with 2 days to keep.
class LogKeepDays : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"20140524.LOG", "20140101.LOG", "20131231.LOG", "20140525.LOG", "20140526.LOG"})
      WriteFileBytes(folder_ / name, "old");
    // Named like a day log in another form, or not a regular file: left alone.
    for (const char* name : {"20140101.log", "2014011.LOG", "20140101.LOG.bak", "x20140101.LOG", "20140230.LOG",
                             "20141301.LOG", "Option.ini"})
      WriteFileBytes(folder_ / name, "other");
    fs::create_directory(folder_ / "20140102.LOG");
    WriteFileBytes(folder_ / "target", "linked");
#ifdef _WIN32
    // The C++ library of mingw-w64 makes no symbolic links, and Windows' names are the same
    // whatever their case: "20140101.log" is the day log "20140101.LOG" there.
    others_.erase("20140103.LOG");
    others_.erase("20140101.log");
#else
    fs::create_symlink(folder_ / "target", folder_ / "20140103.LOG");
#endif
  }

  TTempFolder folder_;
  const std::string path_ = (folder_ / "20140527.LOG").string();
  std::set<std::string> others_ = {"20140101.log",  "2014011.LOG",  "20140101.LOG.bak", "x20140101.LOG",
                                         "20140230.LOG",  "20141301.LOG", "Option.ini",       "20140102.LOG",
                                         "target",        "20140103.LOG"};
};

TEST_F(LogKeepDays, ZeroKeepsEveryLog) {
  const std::set<std::string> before = Names(folder_);
  TLogFile log(path_, FixedClock(MorningOfMay27));
  log.SetKeepDays(0);
  log.WriteLog("entry");
  std::set<std::string> expected = before;
  expected.insert("20140527.LOG");
  EXPECT_EQ(Names(folder_), expected);
  EXPECT_EQ(ReadFileBytes(path_), "2014-05-27 09:05:01 entry\r\n");
}

TEST_F(LogKeepDays, AtStartDeletesOnlyTheOldDayLogsOneEntryEach) {
  TLogFile log(path_, FixedClock(MorningOfMay27));
  log.SetKeepDays(2);

  std::set<std::string> expected = others_;
  expected.insert({"20140525.LOG", "20140526.LOG", "20140527.LOG"});
  EXPECT_EQ(Names(folder_), expected);
  EXPECT_EQ(ReadFileBytes(folder_ / "target"), "linked");
  EXPECT_EQ(ReadFileBytes(path_),
            "2014-05-27 09:05:01 Deleted the old day log 20131231.LOG (LogKeepDays=2)\r\n"
            "2014-05-27 09:05:01 Deleted the old day log 20140101.LOG (LogKeepDays=2)\r\n"
            "2014-05-27 09:05:01 Deleted the old day log 20140524.LOG (LogKeepDays=2)\r\n");
}

TEST_F(LogKeepDays, WhenTheDayChangesDeletesWhatBecameOld) {
  TDateTimeParts now = MorningOfMay27;
  TLogFile log(path_, [&now] { return now; });
  log.SetKeepDays(2);
  log.WriteLog("same day");
  EXPECT_TRUE(fs::exists(folder_ / "20140525.LOG"));

  now = {2014, 5, 28, 0, 0, 1, 0};
  log.WriteLog("next day");
  log.WriteLog("again");
  EXPECT_FALSE(fs::exists(folder_ / "20140525.LOG"));
  EXPECT_TRUE(fs::exists(folder_ / "20140526.LOG"));
  const std::string text = ReadFileBytes(path_);
  EXPECT_TRUE(text.ends_with("2014-05-27 09:05:01 same day\r\n"
                             "2014-05-28 00:00:01 Deleted the old day log 20140525.LOG (LogKeepDays=2)\r\n"
                             "2014-05-28 00:00:01 next day\r\n"
                             "2014-05-28 00:00:01 again\r\n"))
      << text;
}

// A program that runs for longer than the days to keep goes on writing its own file.
TEST_F(LogKeepDays, NeverDeletesItsOwnFile) {
  TDateTimeParts now = MorningOfMay27;
  TLogFile log(path_, [&now] { return now; });
  log.SetKeepDays(2);
  now = {2014, 6, 30, 9, 0, 0, 0};
  log.WriteLog("a month later");
  EXPECT_TRUE(ReadFileBytes(path_).ends_with("2014-06-30 09:00:00 a month later\r\n"));
}

// Folder permissions: Linux's.
#ifndef _WIN32
TEST_F(LogKeepDays, AFileItCannotDeleteIsLoggedAndLeft) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may delete from a read-only folder";
  // The folder is read-only; the day's log is there already and may still be written.
  WriteFileBytes(path_, "");
  fs::permissions(folder_.Path(), fs::perms(0500));
  TLogFile log(path_, FixedClock(MorningOfMay27));
  log.SetKeepDays(2);
  fs::permissions(folder_.Path(), fs::perms(0700));
  EXPECT_TRUE(fs::exists(folder_ / "20140101.LOG"));
  EXPECT_NE(ReadFileBytes(path_).find("Cannot delete the old day log 20140101.LOG: "), std::string::npos);
}
#endif

}  // namespace
