/*
 * Runs a TDoorlockRecordManager against a SQLite file named Client.mdb in a temporary folder and
 * checks what it returns, what reaches the file and what it logs. The fixture shares one folder,
 * one log and one store; a test usually puts a database in the folder, calls Connect, works
 * through the store, then reads the tables over a separate connection. Parameterised suites repeat
 * this for awkward room numbers, times, stored texts and unusable databases. The last groups cover
 * other programs that lock the file and, outside Windows, people who move or replace it while the
 * store has it in use.
 */
#include "doorlock/DoorlockRecordManagerUnit.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "StoreTestSupport.h"
#include "doorlock/SqliteConnectionUnit.h"
#include "platform/CodePage.h"
#include "platform/DateTimeUnit.h"

namespace {

namespace fs = std::filesystem;

// Held in the ANSI code page, because that is how the store takes text; the tables are expected to
// hold the same name as UTF-8 bytes.
const std::string ZhangWei = Utf8ToAnsi(u8"张伟");

// The members build on each other in declaration order: the log needs the folder's path and the
// store needs the log. Destruction runs the other way round, so the store goes before the log and
// the folder it works with.
class DoorlockRecordManagerTest : public testing::Test {
 protected:
  std::string DatabaseFile() const { return (folder_ / "Client.mdb").string(); }
  std::vector<std::string> Log() const { return LogMessages(folder_ / "20240503.LOG"); }
  // Opens a new connection for each call and closes it when the call ends, so a test sees what the
  // store has committed to the file, not what its own connection holds.
  TRows Rows(const std::string& sql) const { return TSecondConnection(folder_ / "Client.mdb").Rows(sql); }

  TTempFolder folder_;
  // The clock stands still at 09:00 on the day in the file's name, so the result does not depend
  // on the day the test runs.
  TLogFile log_{(folder_ / "20240503.LOG").string(), [] { return TDateTimeParts{2024, 5, 3, 9, 0, 0, 0}; }};
  TDoorlockRecordManager store_{log_};
};

TEST_F(DoorlockRecordManagerTest, TheDatabaseIsClientMdbInTheProgramFolder) {
  CopyEmptyClientDb(folder_);
  store_.Connect(folder_.Folder());
  EXPECT_TRUE(store_.AddRoom("1203", At(2024, 5, 3, 14, 20)));
  EXPECT_EQ(Rows("select RoomNo from T_Room"), (TRows{{"1203"}}));
}

// A path pasted into a connection string of key=value parts would be cut at the semicolon. The row
// has to turn up in the file in exactly this folder, so the path must go through unchanged.
TEST_F(DoorlockRecordManagerTest, ProgramFolderWithSemicolonsAndBlanksIsUsedAsItIs) {
#ifdef _WIN32
  const fs::path programFolder = folder_ / "Front desk; A=1";  // Windows names end in no blank
#else
  const fs::path programFolder = folder_ / "Front desk; A=1 ";
#endif
  fs::create_directory(programFolder);
  fs::copy_file(ZRD_CLIENT_DB, programFolder / "Client.mdb");
  store_.Connect((programFolder / "").string());
  store_.AddRoom("1203", At(2024, 5, 3, 14, 20, 0, 0));
  EXPECT_EQ(Log(), std::vector<std::string>{NewRoom + "1203"});
  EXPECT_EQ(TSecondConnection(programFolder / "Client.mdb").Rows("select RoomNo from T_Room"), (TRows{{"1203"}}));
}

TEST_F(DoorlockRecordManagerTest, ConnectingToTheEmptyDatabaseLogsNothing) {
  CopyEmptyClientDb(folder_);
  store_.Connect(folder_.Folder());
  EXPECT_TRUE(Log().empty());
  // WAL mode is recorded in the database file, which is why a different connection can see it. It
  // lets other programs read while the store writes, and the test with an open read transaction
  // depends on that.
  EXPECT_EQ(Rows("pragma journal_mode"), (TRows{{"wal"}}));
}

TEST_F(DoorlockRecordManagerTest, RoomWithoutARowHasNoLastCheckInTime) {
  CopyEmptyClientDb(folder_);
  store_.Connect(folder_.Folder());
  // The result is an optional, and an empty one does not equal 0. This therefore checks that a
  // room without a row gives a real 0, while a failed read gives nullopt.
  EXPECT_EQ(store_.ReadLastCheckInTime("1203"), 0);
  EXPECT_TRUE(Log().empty());
}

TEST_F(DoorlockRecordManagerTest, AddRoomStoresTheTimeReadablyAndLogsTheNewRoom) {
  CopyEmptyClientDb(folder_);
  store_.Connect(folder_.Folder());
  const double time = At(2024, 5, 3, 14, 20, 0, 123);
  store_.AddRoom("1203", time);
  // Exact equality of doubles is fair here because the time is a whole number of milliseconds, the
  // precision in which the store writes it.
  EXPECT_EQ(store_.ReadLastCheckInTime("1203"), time);
  EXPECT_EQ(Rows("select RoomNo, LastCheckInTime from T_Room"), (TRows{{"1203", "2024-05-03 14:20:00.123"}}));
  EXPECT_EQ(Log(), std::vector<std::string>{NewRoom + "1203"});
}

// The update finds no row to change and goes on to add one, so the log shows the same line as a
// direct AddRoom.
TEST_F(DoorlockRecordManagerTest, UpdateOfARoomWithoutARowAddsIt) {
  CopyEmptyClientDb(folder_);
  store_.Connect(folder_.Folder());
  const double time = At(2024, 5, 3, 14, 20, 0, 0);
  store_.UpdateLastCheckInTime("1203", time);
  EXPECT_EQ(store_.ReadLastCheckInTime("1203"), time);
  EXPECT_EQ(Rows("select count(*) from T_Room"), (TRows{{"1"}}));
  EXPECT_EQ(Log(), std::vector<std::string>{NewRoom + "1203"});
}

// AddRoom does not look for an existing row, so room 1203 ends up with two. The update changes
// both of them, and as it changed something it adds no third; room 1204 keeps its time.
TEST_F(DoorlockRecordManagerTest, UpdateChangesEveryRowOfTheRoomAndAddsNone) {
  CopyEmptyClientDb(folder_);
  store_.Connect(folder_.Folder());
  const double first = At(2024, 5, 1, 12, 0, 0, 0);
  store_.AddRoom("1203", first);
  store_.AddRoom("1203", At(2024, 5, 2, 12, 0, 0, 0));
  store_.AddRoom("1204", first);
  EXPECT_EQ(store_.ReadLastCheckInTime("1203"), first) << "the first row the database returns";

  const double later = At(2024, 5, 3, 8, 30, 15, 500);
  store_.UpdateLastCheckInTime("1203", later);
  EXPECT_EQ(Rows("select RoomNo, LastCheckInTime from T_Room order by rowid"),
            (TRows{{"1203", "2024-05-03 08:30:15.500"},
                   {"1203", "2024-05-03 08:30:15.500"},
                   {"1204", "2024-05-01 12:00:00.000"}}));
  // The three lines come from the three AddRoom calls; an update that finds its room logs nothing.
  EXPECT_EQ(Log(), (std::vector<std::string>{NewRoom + "1203", NewRoom + "1203", NewRoom + "1204"}));
}

// One room number to try. The name becomes part of the test's name, where GoogleTest accepts only
// letters, digits and underscores, so the key itself cannot serve.
struct TKeyCase {
  const char* name;
  std::string roomNo;
};

class DoorlockRecordManagerKeys : public DoorlockRecordManagerTest, public testing::WithParamInterface<TKeyCase> {};

// Takes one key through add, read, update and issue record. The key must be bound as a value:
// pasted into the statement, a quote as in 12'03 would end the literal after 12.
TEST_P(DoorlockRecordManagerKeys, KeyIsStoredAndMatchedAsOrdinaryText) {
  CopyEmptyClientDb(folder_);
  store_.Connect(folder_.Folder());
  const std::string& roomNo = GetParam().roomNo;
  // This row shows harm done beyond the key: it would vanish if the key ran as a statement, and
  // its time would change if the key matched as a pattern.
  const double neighbour = At(2024, 1, 1, 0, 0, 0, 0);
  store_.AddRoom("Neighbour", neighbour);

  const double first = At(2024, 5, 3, 14, 20, 0, 0);
  store_.AddRoom(roomNo, first);
  EXPECT_EQ(store_.ReadLastCheckInTime(roomNo), first);
  const double second = At(2024, 5, 4, 15, 0, 0, 0);
  store_.UpdateLastCheckInTime(roomNo, second);
  EXPECT_EQ(store_.ReadLastCheckInTime(roomNo), second);
  EXPECT_EQ(store_.ReadLastCheckInTime("Neighbour"), neighbour);

  store_.AddIssueCardRecord(roomNo, roomNo, roomNo, 1, first, first, second, false, roomNo, second);
  // The tables hold UTF-8 while the log keeps the ANSI text, so the rows are compared with the
  // converted key and the log line below with the key as given.
  const std::string stored = AnsiToUtf8(roomNo);
  EXPECT_EQ(Rows("select RoomNo from T_Room order by rowid"), (TRows{{"Neighbour"}, {stored}}));
  EXPECT_EQ(Rows("select RegisterId, CardNo, RoomNo, GuestName from T_IssueCardRecord"),
            (TRows{{stored, stored, stored, stored}}));
  EXPECT_EQ(Log(), (std::vector<std::string>{NewRoom + "Neighbour", NewRoom + roomNo}));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DoorlockRecordManagerKeys,
    testing::Values(TKeyCase{"Quote", "12'03"}, TKeyCase{"DoubleQuote", "12\"03"},
                    TKeyCase{"StatementText", "1'); delete from T_Room; --"},
                    TKeyCase{"ParameterName", ":RoomNo"}, TKeyCase{"Wildcards", "12%_*"},
                    TKeyCase{"Empty", ""}, TKeyCase{"Blanks", " 1203 "},
                    TKeyCase{"Chinese", Utf8ToAnsi(u8"东楼1203")}),
    [](const testing::TestParamInfo<TKeyCase>& info) { return info.param.name; });

TEST_F(DoorlockRecordManagerTest, IssueCardRecordKeepsEveryValueAndLogsNothing) {
  CopyEmptyClientDb(folder_);
  store_.Connect(folder_.Folder());
  // Nearly every argument has a value of its own, the four times included, so two columns swapped
  // in the insert would show up in the comparison.
  store_.AddIssueCardRecord("REG-0042", "-17", "A031203", 1, At(2024, 5, 3, 14, 20, 0, 0),
                            At(2024, 5, 3, 14, 10, 0, 0), At(2024, 5, 5, 12, 0, 0, 0), true, ZhangWei,
                            At(2024, 5, 3, 14, 25, 31, 987));
  // A time of 0 is a date like any other, the zero day 1899-12-30 at midnight, and is stored as
  // that text rather than as NULL.
  store_.AddIssueCardRecord("", "0", "A031204", 1, 0, 0, 0, false, "", 0);
  EXPECT_EQ(Rows("select RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, CheckInTime, CheckOutTime, IsCopy, "
                 "GuestName, OpratingTime from T_IssueCardRecord order by rowid"),
            (TRows{{"REG-0042", "-17", "A031203", "1", "2024-05-03 14:20:00.000", "2024-05-03 14:10:00.000",
                    "2024-05-05 12:00:00.000", "1", "\xE5\xBC\xA0\xE4\xBC\x9F",
                    "2024-05-03 14:25:31.987"},
                   {"", "0", "A031204", "1", "1899-12-30 00:00:00.000", "1899-12-30 00:00:00.000",
                    "1899-12-30 00:00:00.000", "0", "", "1899-12-30 00:00:00.000"}}));
  // The card number must stay text although "-17" looks like a number; a numeric column would lose
  // leading zeros, for instance.
  EXPECT_EQ(Rows("select typeof(CardType), typeof(IsCopy), typeof(CardNo) from T_IssueCardRecord limit 1"),
            (TRows{{"integer", "integer", "text"}}));
  EXPECT_TRUE(Log().empty());
}

class DoorlockRecordManagerRoundTrip : public DoorlockRecordManagerTest, public testing::WithParamInterface<double> {};

TEST_P(DoorlockRecordManagerRoundTrip, TimeReadsBackToTheMillisecond) {
  CopyEmptyClientDb(folder_);
  store_.Connect(folder_.Folder());
  store_.AddRoom("1203", GetParam());
  // A failed read becomes -1, which is 1899-12-29 and none of the times tried, so it fails the
  // comparisons instead of stopping the test.
  const double readBack = store_.ReadLastCheckInTime("1203").value_or(-1);
  EXPECT_EQ(FormatStoredDateTime(readBack), FormatStoredDateTime(GetParam()));
  // Half a millisecond as a part of a day of 86,400,000 ms. The store has to round to the nearest
  // millisecond to stay within it: 45415.123456789 is 10,666,666.57 ms into its day, so rounding
  // is off by 0.43 ms, but cutting would be off by 0.57 ms.
  EXPECT_LT(std::fabs(readBack - GetParam()), 0.5 / 86400000);
}

// Besides ordinary times, the list has the last millisecond of a day, where rounding up would
// change the date, dates before 1899-12-30, whose values are negative, and both ends of the years
// 1 to 9999.
INSTANTIATE_TEST_SUITE_P(
    Times, DoorlockRecordManagerRoundTrip,
    testing::Values(At(2024, 5, 3, 14, 20, 0, 123), At(2024, 5, 3, 23, 59, 59, 999),
                    // Minutes added as the handler adds them: not a whole millisecond count.
                    (At(2024, 5, 3, 14, 30, 0, 0) * 1440 - 10) / 1440, 45415.123456789,
                    At(1850, 1, 1, 6, 30, 15, 999), At(1, 1, 1, 0, 0, 0, 0), At(9999, 12, 31, 23, 59, 59, 999)));

struct TStoredCase {
  const char* name;
  // An SQL expression, put into the insert as it stands. Text therefore brings its own quotes, and
  // a case can also give NULL, a bare number or a function call.
  std::string sqlValue;
  double expected;
  std::string logLine;  // after the value, "" when none
};

class DoorlockRecordManagerStoredValue : public DoorlockRecordManagerTest,
                                         public testing::WithParamInterface<TStoredCase> {};

// The row is written before the store connects and without its help, as another program would do
// it, so it can hold forms that the store itself does not write.
TEST_P(DoorlockRecordManagerStoredValue, IsReadOrLogged) {
  CopyEmptyClientDb(folder_);
  TSecondConnection(folder_ / "Client.mdb")
      .Execute("insert into T_Room values('1203', " + GetParam().sqlValue + ")");
  store_.Connect(folder_.Folder());
  // A stored NULL and an unreadable text both end up as 0 here; the log check that follows tells
  // them apart, since only the unreadable text leaves a line.
  EXPECT_EQ(store_.ReadLastCheckInTime("1203").value_or(0), GetParam().expected);
  if (GetParam().logLine.empty())
    EXPECT_TRUE(Log().empty());
  else
    EXPECT_EQ(Log(), std::vector<std::string>{GetParam().logLine});
}

// The date may stand alone, and a time needs at least hours and minutes. A fraction needs seconds
// before it and is cut after three digits, not rounded: .25 gives 250 ms and .123999 gives 123 ms.
// Anything left over, such as a zone, makes the whole value invalid.
INSTANTIATE_TEST_SUITE_P(
    Values, DoorlockRecordManagerStoredValue,
    testing::Values(
        TStoredCase{"Empty", "NULL", 0, ""},
        TStoredCase{"WithMilliseconds", "'2024-05-03 14:20:00.250'", At(2024, 5, 3, 14, 20, 0, 250), ""},
        TStoredCase{"WithoutMilliseconds", "'2024-05-03 14:20:00'", At(2024, 5, 3, 14, 20, 0, 0), ""},
        TStoredCase{"DateAlone", "'2024-05-03'", At(2024, 5, 3, 0, 0, 0, 0), ""},
        TStoredCase{"TwoDigitFraction", "'2024-05-03 14:20:00.25'", At(2024, 5, 3, 14, 20, 0, 250), ""},
        // The forms that SQLite's and PostgreSQL's date-time functions write.
        TStoredCase{"FourDigitFraction", "'2024-05-03 14:20:00.2500'", At(2024, 5, 3, 14, 20, 0, 250), ""},
        TStoredCase{"Microseconds", "'2024-05-03 14:20:00.123999'", At(2024, 5, 3, 14, 20, 0, 123), ""},
        TStoredCase{"LetterT", "'2024-05-03T14:30:00'", At(2024, 5, 3, 14, 30, 0, 0), ""},
        TStoredCase{"LetterTWithFraction", "'2024-05-03T14:30:05.5'", At(2024, 5, 3, 14, 30, 5, 500), ""},
        TStoredCase{"WithoutSeconds", "'2024-05-03 14:30'", At(2024, 5, 3, 14, 30, 0, 0), ""},
        TStoredCase{"LetterTWithoutSeconds", "'2024-05-03T14:30'", At(2024, 5, 3, 14, 30, 0, 0), ""},
        TStoredCase{"SqliteDatetime", "datetime('2024-05-03 14:30:07')", At(2024, 5, 3, 14, 30, 7, 0), ""},
        TStoredCase{"FractionWithoutSeconds", "'2024-05-03 14:30.5'", 0,
                    "'2024-05-03 14:30.5' is not a valid date and time"},
        TStoredCase{"EmptyFraction", "'2024-05-03 14:30:00.'", 0, "'2024-05-03 14:30:00.' is not a valid date and time"},
        TStoredCase{"TimeZone", "'2024-05-03 14:30:00+02:00'", 0,
                    "'2024-05-03 14:30:00+02:00' is not a valid date and time"},
        TStoredCase{"HourAlone", "'2024-05-03 14'", 0, "'2024-05-03 14' is not a valid date and time"},
        TStoredCase{"Words", "'yesterday'", 0, "'yesterday' is not a valid date and time"},
        TStoredCase{"NoDate", "'2024-02-30 10:00:00.000'", 0, "'2024-02-30 10:00:00.000' is not a valid date and time"},
        TStoredCase{"ShortFields", "'2024-5-3 10:00:00'", 0, "'2024-5-3 10:00:00' is not a valid date and time"},
        TStoredCase{"TrailingText", "'2024-05-03 10:00:00.000Z'", 0,
                    "'2024-05-03 10:00:00.000Z' is not a valid date and time"},
        TStoredCase{"Number", "45415.5", 0, "'45415.5' is not a valid date and time"}),
    [](const testing::TestParamInfo<TStoredCase>& info) { return info.param.name; });

// NaN is no time at all, and 1e9 days lies far beyond the year 9999, which ends near day
// 2,958,465. The update fails on the value itself, so it does not go on to add the missing room.
TEST_F(DoorlockRecordManagerTest, ValueThatIsNoDateTimeIsLoggedAndNothingStored) {
  CopyEmptyClientDb(folder_);
  store_.Connect(folder_.Folder());
  store_.AddRoom("1203", std::numeric_limits<double>::quiet_NaN());
  store_.UpdateLastCheckInTime("1204", 1e9);
  EXPECT_EQ(Rows("select count(*) from T_Room"), (TRows{{"0"}}));
  EXPECT_EQ(Log(), (std::vector<std::string>{"Invalid date-time value", "Invalid date-time value"}));
}

// A store whose database is unusable: start-up and every operation log their own line, and
// nothing else happens.
struct TBrokenCase {
  const char* name;
  // Puts the folder into the broken state; it runs before Connect, so start-up already meets it.
  std::function<void(const TTempFolder&)> prepare;
  std::string connectLine;  // "" when connecting succeeds
  // Logged by each operation that works on T_Room; recordLine is the one for T_IssueCardRecord.
  // They differ only where the message names the table.
  std::string roomLine;
  std::string recordLine;
};

class DoorlockRecordManagerBroken : public DoorlockRecordManagerTest,
                                    public testing::WithParamInterface<TBrokenCase> {};

TEST_P(DoorlockRecordManagerBroken, EveryOperationLogsOneLine) {
  GetParam().prepare(folder_);
  store_.Connect(folder_.Folder());
  std::vector<std::string> expected;
  if (!GetParam().connectLine.empty()) expected.push_back(GetParam().connectLine);
  EXPECT_EQ(Log(), expected);

  // A failed read gives no value, so a caller can tell it from the 0 of a room that has no row.
  EXPECT_EQ(store_.ReadLastCheckInTime("1203"), std::nullopt);
  EXPECT_FALSE(store_.CanKeep());
  EXPECT_FALSE(store_.UpdateLastCheckInTime("1203", At(2024, 5, 3, 14, 20, 0, 0)));
  EXPECT_FALSE(store_.AddRoom("1203", At(2024, 5, 3, 14, 20, 0, 0)));
  EXPECT_FALSE(store_.AddIssueCardRecord("R", "1", "1203", 1, 1, 1, 2, false, "G", 1));
  // One line each for ReadLastCheckInTime, CanKeep, UpdateLastCheckInTime and AddRoom. A failed
  // update must not go on to add the room, as that would log a second line. With the missing file
  // the total is 1 + 4 + 1 = 6 lines; without the tables it is 0 + 4 + 1 = 5.
  for (int line = 0; line < 4; ++line) expected.push_back(GetParam().roomLine);
  expected.push_back(GetParam().recordLine);
  EXPECT_EQ(Log(), expected);
}

// SQLite does not read a file's header on opening it, so the start-up line for the file full of x
// shows that Connect also reads from the database. It does not look for the tables, though: a
// valid database without them connects quietly and fails at the first operation.
INSTANTIATE_TEST_SUITE_P(
    Databases, DoorlockRecordManagerBroken,
    testing::Values(
        TBrokenCase{"Missing", [](const TTempFolder&) {}, "unable to open database file",
                    "unable to open database file", "unable to open database file"},
        TBrokenCase{"NotADatabase",
                    [](const TTempFolder& folder) { WriteFileBytes(folder / "Client.mdb", std::string(4096, 'x')); },
                    "file is not a database", "file is not a database", "file is not a database"},
        TBrokenCase{"WithoutTables",
                    [](const TTempFolder& folder) {
                      // The connection closes when the lambda returns, so the file is complete and
                      // unlocked before the store connects.
                      const TSqliteConnection connection = OpenSqlite(
                          (folder / "Client.mdb").string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
                      sqlite3_exec(connection.get(), "create table Other(x)", nullptr, nullptr, nullptr);
                    },
                    "", "no such table: T_Room", "no such table: T_IssueCardRecord"}),
    [](const testing::TestParamInfo<TBrokenCase>& info) { return info.param.name; });

// SQLite can create a file that it is asked to open. An empty new database would hide that the
// real one is missing, so the store must open without that option.
TEST_F(DoorlockRecordManagerTest, MissingDatabaseIsNeverCreated) {
  store_.Connect(folder_.Folder());
  store_.AddRoom("1203", At(2024, 5, 3, 14, 20, 0, 0));
  EXPECT_FALSE(fs::exists(folder_ / "Client.mdb"));
}

// A failed Connect still leaves the store knowing the path, so the next operation tries it again.
// The two log lines are the start-up failure and the new room.
TEST_F(DoorlockRecordManagerTest, DatabaseThatAppearsAfterStartUpIsOpenedByTheNextOperation) {
  store_.Connect(folder_.Folder());
  ASSERT_EQ(Log().size(), 1u);
  CopyEmptyClientDb(folder_);
  store_.AddRoom("1203", At(2024, 5, 3, 14, 20, 0, 0));
  EXPECT_EQ(Log().back(), NewRoom + "1203");
  EXPECT_EQ(Log().size(), 2u);
}

TEST_F(DoorlockRecordManagerTest, OperationsBeforeConnectLogThatNoFileIsSet) {
  store_.AddRoom("1203", At(2024, 5, 3, 14, 20, 0, 0));
  EXPECT_EQ(Log(), std::vector<std::string>{"No database file is set"});
}

TEST_F(DoorlockRecordManagerTest, ReadOnlyDatabaseIsReadAndRefusesWrites) {
  CopyEmptyClientDb(folder_);
  const double time = At(2024, 5, 3, 14, 20, 0, 0);
  TSecondConnection(folder_ / "Client.mdb").Execute("insert into T_Room values('1203', '2024-05-03 14:20:00.000')");
  fs::permissions(folder_ / "Client.mdb", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Some users, such as root, are not bound by permission bits, and then the writes below would
  // succeed. Opening for append without writing anything tests this and leaves the file unchanged.
  if (std::ofstream(DatabaseFile(), std::ios::binary | std::ios::app))
    GTEST_SKIP() << "this user writes through permission bits";

  store_.Connect(folder_.Folder());
  EXPECT_EQ(store_.ReadLastCheckInTime("1203"), time);
  store_.UpdateLastCheckInTime("1203", time + 1);
  store_.AddIssueCardRecord("R", "1", "1203", 1, 1, 1, 2, false, "G", 1);
  const std::string refused = "attempt to write a readonly database";
  // One line per refused write; the reads before and after them log nothing.
  EXPECT_EQ(Log(), (std::vector<std::string>{refused, refused}));
  EXPECT_EQ(store_.ReadLastCheckInTime("1203"), time);
}

TEST_F(DoorlockRecordManagerTest, SecondProgramHoldingAReadTransactionStopsNoOperation) {
  CopyEmptyClientDb(folder_);
  TSecondConnection reader(folder_ / "Client.mdb");
  // A plain begin takes no lock yet; it is the first select that fixes the state of the file this
  // reader sees until its commit.
  reader.Execute("begin; select count(*) from T_Room; select count(*) from T_IssueCardRecord;");

  store_.Connect(folder_.Folder());
  const double time = At(2024, 5, 3, 14, 20, 0, 0);
  store_.AddRoom("1203", time);
  store_.UpdateLastCheckInTime("1203", time + 1);
  // This room has no row, so the update adds it. It is the second of the two rows that the reader
  // finds after its commit.
  store_.UpdateLastCheckInTime("1204", time);
  store_.AddIssueCardRecord("R", "1", "1203", 1, time, time, time + 2, false, "G", time);
  EXPECT_EQ(store_.ReadLastCheckInTime("1203"), time + 1);
  EXPECT_EQ(Log(), (std::vector<std::string>{NewRoom + "1203", NewRoom + "1204"}));

  // The reader still sees the file as its transaction began, and the changes once it ends.
  EXPECT_EQ(reader.Rows("select count(*) from T_Room"), (TRows{{"0"}}));
  // Ending the transaction gives up the old view, so the next select starts from the current file.
  reader.Execute("commit");
  EXPECT_EQ(reader.Rows("select count(*) from T_Room"), (TRows{{"2"}}));
}

// A second program holds the write lock for a moment: the operation waits for it and succeeds.
TEST_F(DoorlockRecordManagerTest, OperationWaitsForAWriterThatHoldsTheLockForAMoment) {
  CopyEmptyClientDb(folder_);
  store_.Connect(folder_.Folder());
  TSecondConnection writer(folder_ / "Client.mdb");
  // "immediate" takes the write lock at once, so the lock is certainly held before the store tries
  // to write.
  writer.Execute("begin immediate; insert into T_Room values('0101', NULL)");
  // Commits from another thread, because the main thread is by then waiting inside AddRoom. The
  // store has to be willing to wait longer than these 300 ms, or the room would be lost.
  std::thread release([&writer] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    writer.Execute("commit");
  });
  store_.AddRoom("1203", At(2024, 5, 3, 14, 20, 0, 0));
  release.join();
  EXPECT_EQ(Rows("select RoomNo from T_Room order by RoomNo"), (TRows{{"0101"}, {"1203"}}));
  EXPECT_EQ(Log(), std::vector<std::string>{NewRoom + "1203"});
}

#ifndef _WIN32
// What the store keeps when someone handles Client.mdb while the program runs: every row it
// acknowledged stays in the file it was written to. (Windows lets no one move a file the store
// holds open.)
class DoorlockRecordManagerFileTest : public DoorlockRecordManagerTest {
 protected:
  // Each test starts with the store connected and holding the file open, and with room A already
  // acknowledged.
  void SetUp() override {
    CopyEmptyClientDb(folder_);
    store_.Connect(folder_.Folder());
    store_.AddRoom("A", At(2024, 5, 3, 14, 20, 0, 0));
  }
  // Takes the path as an argument because these tests also look into files that are no longer at
  // the store's path.
  static TRows Rooms(const fs::path& file) {
    return TSecondConnection(file).Rows("select RoomNo from T_Room order by RoomNo");
  }
  std::string Store() const { return DatabaseFile(); }
};

TEST_F(DoorlockRecordManagerFileTest, TouchOrReadChangesNothing) {
  // A newer modification time alone must not make the store believe that the file was replaced.
  ASSERT_EQ(utimensat(AT_FDCWD, Store().c_str(), nullptr, 0), 0);  // a touch: the current time
  EXPECT_EQ(Rooms(Store()), (TRows{{"A"}}));
  fs::copy_file(Store(), folder_ / "copy.mdb");
  store_.AddRoom("B", At(2024, 5, 3, 14, 20, 0, 0));
  EXPECT_EQ(Rooms(Store()), (TRows{{"A"}, {"B"}}));
  // SQLite removes this file when the last connection to the database closes, so finding it fits a
  // store that has kept its connection open throughout.
  EXPECT_TRUE(fs::exists(Store() + "-wal"));
  EXPECT_EQ(Log(), (std::vector<std::string>{NewRoom + "A", NewRoom + "B"}));
}

// The store notices the missing file at the next operation, closes it and tries the path afresh. B
// therefore fails and is stored nowhere, while C, added once the file is back, joins A.
TEST_F(DoorlockRecordManagerFileTest, FileMovedAwayKeepsItsRowsAndIsUsedAgainWhenBack) {
  const fs::path away = folder_ / "away.mdb";
  fs::rename(Store(), away);
  store_.AddRoom("B", At(2024, 5, 3, 14, 20, 0, 0));
  // Only the main file was moved, not the WAL file beside it. Room A can be read here only because
  // its row had reached the main file by the time the store let go of it.
  EXPECT_EQ(Rooms(away), (TRows{{"A"}}));
  fs::rename(away, Store());
  store_.AddRoom("C", At(2024, 5, 3, 14, 20, 0, 0));
  EXPECT_EQ(Rooms(Store()), (TRows{{"A"}, {"C"}}));
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       NewRoom + "A",
                       Store() + " was removed while in use: the store closed it and uses the file at that path from now on",
                       "unable to open database file", NewRoom + "C"}));
}

// The store compares files when an operation starts. By then the path names the same file again,
// so it carries on with its open connection and logs nothing extra.
TEST_F(DoorlockRecordManagerFileTest, MovedAwayAndBackBetweenOperationsChangesNothing) {
  fs::rename(Store(), folder_ / "away.mdb");
  fs::rename(folder_ / "away.mdb", Store());
  store_.AddRoom("B", At(2024, 5, 3, 14, 20, 0, 0));
  EXPECT_EQ(Rooms(Store()), (TRows{{"A"}, {"B"}}));
  EXPECT_EQ(Log(), (std::vector<std::string>{NewRoom + "A", NewRoom + "B"}));
}

TEST_F(DoorlockRecordManagerFileTest, BackupRenamedOverItTakesTheNextRowsAndTheOldFileKeepsItsOwn) {
  // A second name for the file in use, to look into it once the path names another file.
  const fs::path old = folder_ / "old.mdb";
  fs::create_hard_link(Store(), old);
  const fs::path backup = folder_ / "backup.mdb";
  fs::copy_file(ZRD_CLIENT_DB, backup);
  // The connection closes at the end of this statement, so the row is in backup.mdb itself before
  // the rename, which moves that one file alone.
  TSecondConnection(backup).Execute("insert into T_Room values('backup', NULL)");
  fs::rename(backup, Store());

  store_.AddRoom("B", At(2024, 5, 3, 14, 20, 0, 0));
  // Unlike with a missing file, the operation that notices the change also succeeds: it opens the
  // file now at the path and writes B there, next to the row that came with the backup.
  EXPECT_EQ(Rooms(Store()), (TRows{{"B"}, {"backup"}}));
  EXPECT_EQ(Rooms(old), (TRows{{"A"}}));
  EXPECT_EQ(Log(), (std::vector<std::string>{NewRoom + "A",
                                             Store() + " was replaced by another file while in use: the store closed "
                                                       "it and uses the file at that path from now on",
                                             NewRoom + "B"}));
}

#endif

}  // namespace
