// The record store on a shared PostgreSQL database: a throwaway server that each test starts
// with the schema file, the store's four operations read back with a connection of their own,
// refused settings, and a server that goes away and comes back.
#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "PostgresCluster.h"
#include "StoreTestSupport.h"
#include "doorlock/DoorlockRecordManagerUnit.h"
#include "platform/CodePage.h"
#include "platform/DateTimeUnit.h"

namespace {

// A case on a database of its own, with a store and a log in a folder of its own.
class PostgresStoreCase : public testing::Test {
 protected:
  explicit PostgresStoreCase(std::string setting) : setting_(std::move(setting)) {}

  const std::string& Setting() const { return setting_; }
  std::vector<std::string> Log() const { return LogMessages(folder_ / "20240503.LOG"); }
  TRows Rows(const std::string& sql) const { return TPostgresConnection(Setting()).Rows(sql); }

  const std::string setting_;
  TTempFolder folder_;
  TLogFile log_{(folder_ / "20240503.LOG").string(), [] { return TDateTimeParts{2024, 5, 3, 9, 0, 0, 0}; }};
  TDoorlockRecordManager store_{log_};
};

// On the cluster that the test program shares.
class PostgresRecordStoreTest : public PostgresStoreCase {
 protected:
  PostgresRecordStoreTest() : PostgresStoreCase(SharedDatabase(ZRD_CLIENT_PG_SQL)) {}
};

// On a cluster of its own, for cases that stop or reconfigure the server (made before the case).
struct TOwnCluster {
  TPostgresCluster cluster_;
};

class PostgresRecordStoreServerTest : public TOwnCluster, public PostgresStoreCase {
 protected:
  PostgresRecordStoreServerTest()
      : PostgresStoreCase((cluster_.CreateDatabase("hotel", ZRD_CLIENT_PG_SQL), cluster_.ConnectionString("hotel"))) {}
};

TEST_F(PostgresRecordStoreTest, OperationsKeepEveryValueAsThePsqlUserReadsIt) {
  store_.Connect(folder_.Folder(), Setting());
  EXPECT_TRUE(Log().empty());

  const std::vector<std::string> keys = {"0102'03", Utf8ToAnsi(u8"东楼0203"), "", "01\"02;--"};
  const double time = At(2024, 5, 3, 14, 20, 0, 250);
  std::vector<std::string> expectedLog;
  for (const std::string& key : keys) {
    EXPECT_EQ(store_.ReadLastCheckInTime(key), 0) << key;
    store_.UpdateLastCheckInTime(key, time);
    expectedLog.push_back(NewRoom + key);
    EXPECT_EQ(store_.ReadLastCheckInTime(key), time) << key;
  }
  store_.UpdateLastCheckInTime(keys[0], time + 1);
  EXPECT_EQ(store_.ReadLastCheckInTime(keys[0]), time + 1);
  EXPECT_EQ(store_.ReadLastCheckInTime(keys[1]), time);
  EXPECT_EQ(Log(), expectedLog);

  store_.AddIssueCardRecord("R-'1", "123456789012", keys[1], 1, time, At(2024, 5, 3, 14, 0, 0, 0),
                            At(2024, 5, 5, 12, 0, 0, 0), true, Utf8ToAnsi(u8"张'伟"), At(2024, 5, 3, 14, 21, 7, 9));
  EXPECT_EQ(Rows("select RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, CheckInTime, CheckOutTime, IsCopy, "
                 "GuestName, OpratingTime from T_IssueCardRecord"),
            (TRows{{"R-'1", "123456789012", "东楼0203", "1", "2024-05-03 14:20:00.25", "2024-05-03 14:00:00",
                    "2024-05-05 12:00:00", "t", "张'伟", "2024-05-03 14:21:07.009"}}));
  EXPECT_EQ(Rows("select count(*) from T_Room"), (TRows{{"4"}}));
  EXPECT_EQ(Log(), expectedLog);
}

// A check-in sent at once sets the room's time, even to an earlier one: the desk that checked the
// last guest in may have a clock that runs behind the other desk's, and the room's copy cards must
// carry that guest's time.
TEST_F(PostgresRecordStoreTest, CheckInSentAtOnceSetsTheRoomTimeWhateverTheOtherDesksClock) {
  store_.Connect(folder_.Folder(), Setting());
  EXPECT_TRUE(store_.AddRoom("1203", At(2024, 5, 3, 14, 25, 0, 0)));  // a desk whose clock runs 5 minutes fast
  EXPECT_TRUE(store_.UpdateLastCheckInTime("1203", At(2024, 5, 3, 14, 22, 0, 0)));  // the next guest, later
  EXPECT_EQ(Rows("select RoomNo, LastCheckInTime from T_Room"), (TRows{{"1203", "2024-05-03 14:22:00"}}));
  EXPECT_EQ(store_.ReadLastCheckInTime("1203"), At(2024, 5, 3, 14, 22, 0, 0));
  EXPECT_EQ(Log(), std::vector<std::string>(1, NewRoom + "1203"));
}

TEST_F(PostgresRecordStoreTest, ValuesWrittenByHandAreRead) {
  TPostgresConnection(Setting())
      .Execute("insert into T_Room values ('a', '2024-05-03 14:20:00.5'), ('b', NULL), ('c', '2024-05-03')");
  store_.Connect(folder_.Folder(), Setting());
  EXPECT_EQ(store_.ReadLastCheckInTime("a"), At(2024, 5, 3, 14, 20, 0, 500));
  EXPECT_EQ(store_.ReadLastCheckInTime("b"), 0);
  EXPECT_EQ(store_.ReadLastCheckInTime("c"), At(2024, 5, 3, 0, 0, 0, 0));
  EXPECT_TRUE(Log().empty());
}

TEST_F(PostgresRecordStoreTest, DatabaseWithoutTablesMakesEveryOperationLogOneLine) {
  const std::string empty = SharedDatabase("");
  store_.Connect(folder_.Folder(), empty);
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(store_.ReadLastCheckInTime("1203"), std::nullopt);
  // Refused for good: kept in the outbox, set aside for an administrator.
  EXPECT_TRUE(store_.UpdateLastCheckInTime("1203", 1));
  EXPECT_TRUE(store_.AddIssueCardRecord("R", "1", "1203", 1, 1, 1, 2, false, "G", 1));
  const std::string setAside = "The record store refused a write, set aside in " + (folder_ / "Client.outbox").string() + ": ";
  EXPECT_EQ(Log(), (std::vector<std::string>{"relation \"t_room\" does not exist",
                                             setAside + "relation \"t_room\" does not exist",
                                             setAside + "relation \"t_issuecardrecord\" does not exist"}));
  EXPECT_EQ(TSecondConnection(folder_ / "Client.outbox").Rows("select Kind, SetAside from Outbox order by Id"),
            (TRows{{"1", "1"}, {"2", "1"}}));
  // The store never creates a table.
  EXPECT_EQ(TPostgresConnection(empty)
                .Rows("select count(*) from pg_tables where schemaname = 'public'"),
            (TRows{{"0"}}));
}

// While the server is away the writes wait in the outbox, reads see them, and the log has one
// line for the loss; once it is back they are sent by themselves, in order, with one line.
TEST_F(PostgresRecordStoreServerTest, WritesWaitInTheOutboxWhileTheServerIsAwayAndAreSentWhenItIsBack) {
  store_.Connect(folder_.Folder(), Setting());
  store_.AddRoom("1201", At(2024, 5, 3, 14, 20, 0, 0));
  cluster_.Stop();
  store_.UpdateLastCheckInTime("1201", At(2024, 5, 3, 15, 0, 0, 0));
  store_.AddRoom("1202", At(2024, 5, 3, 16, 0, 0, 0));
  store_.AddIssueCardRecord("R", "1", "1202", 1, 1, 1, 2, false, "G", 1);
  EXPECT_EQ(store_.ReadLastCheckInTime("1201"), At(2024, 5, 3, 15, 0, 0, 0));
  EXPECT_EQ(store_.ReadLastCheckInTime("1202"), At(2024, 5, 3, 16, 0, 0, 0));
  EXPECT_EQ(store_.ReadLastCheckInTime("1299"), std::nullopt);
  const std::vector<std::string> down = Log();
  ASSERT_EQ(down.size(), 4u) << testing::PrintToString(down);
  EXPECT_EQ(down[1].find("The record store (host=127.0.0.1 port=" + std::to_string(cluster_.Port()) +
                         " dbname=hotel user=zrd) cannot be reached: "),
            0u)
      << down[1];
  EXPECT_NE(down[1].find("writes wait in " + (folder_ / "Client.outbox").string()), std::string::npos) << down[1];
  EXPECT_EQ(down[2], NewRoom + "1202");
  EXPECT_EQ(down[3].find("The time of room 1299 cannot be read: "), 0u) << down[3];
  EXPECT_EQ(TSecondConnection(folder_ / "Client.outbox").Rows("select count(*) from Outbox"), (TRows{{"3"}}));

  cluster_.Start();
  EXPECT_TRUE(WaitFor([&] { return Rows("select count(*) from T_IssueCardRecord") == TRows{{"1"}}; }));
  EXPECT_EQ(Rows("select RoomNo, LastCheckInTime from T_Room order by RoomNo"),
            (TRows{{"1201", "2024-05-03 15:00:00"}, {"1202", "2024-05-03 16:00:00"}}));
  EXPECT_EQ(TSecondConnection(folder_ / "Client.outbox").Rows("select count(*) from Outbox"), (TRows{{"0"}}));
  const std::vector<std::string> back = Log();
  ASSERT_EQ(back.size(), 5u) << testing::PrintToString(back);
  EXPECT_EQ(back[4], "The record store (host=127.0.0.1 port=" + std::to_string(cluster_.Port()) +
                         " dbname=hotel user=zrd) answers: 3 entries waited in " +
                         (folder_ / "Client.outbox").string() + ", 3 sent");
}

TEST_F(PostgresRecordStoreServerTest, ServerThatIsDownAtStartUpIsConnectedByALaterOperation) {
  cluster_.Stop();
  store_.Connect(folder_.Folder(), Setting());
  ASSERT_EQ(Log().size(), 1u);
  cluster_.Start();
  store_.AddRoom("1203", At(2024, 5, 3, 14, 20, 0, 0));
  EXPECT_TRUE(WaitFor([&] { return Rows("select count(*) from T_Room") == TRows{{"1"}}; }));
  EXPECT_EQ(Log()[1].find("The record store"), 0u);
  EXPECT_EQ(Log()[2], NewRoom + "1203");
}

// A statement that waits for a table another desk holds locked gives up at once when the program
// stops (rather than at the statement time-out, which would log the server's cancel), and the
// store connects no more.
TEST_F(PostgresRecordStoreTest, StopEndsAStatementThatWaitsForALock) {
  TPostgresConnection otherDesk(Setting());
  otherDesk.Execute("insert into T_Room values ('1203', '2024-05-01 08:00:00')");
  otherDesk.Execute("begin; lock table T_Room");
  store_.Connect(folder_.Folder(), Setting());
  std::thread issue([this] { store_.UpdateLastCheckInTime("1203", At(2024, 5, 3, 14, 20, 0, 0)); });
  // The statement waits for the lock on the server before the stop comes.
  TPostgresConnection observer(Setting());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool waiting = false;
  while (!(waiting = observer.Rows("select count(*) from pg_stat_activity where application_name = "
                                   "'ZRD700KDoorlock' and wait_event_type = 'Lock' and datname = current_database()") == TRows{{"1"}}) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  store_.StopWaiting();
  if (!waiting) otherDesk.Execute("rollback");  // lets the statement end, so the thread can be joined
  issue.join();
  ASSERT_TRUE(waiting) << "the statement never waited for the lock";
  otherDesk.Execute("rollback");
  store_.AddRoom("1204", 1);

  // Both writes wait in the outbox for the next start.
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 2u) << testing::PrintToString(log);
  EXPECT_NE(log[0].find("The program is stopping: a statement still waiting was abandoned"), std::string::npos)
      << log[0];
  EXPECT_EQ(log[1], NewRoom + "1204");
  EXPECT_EQ(Rows("select count(*) from T_Room where RoomNo = '1204'"), (TRows{{"0"}}));
  EXPECT_EQ(TSecondConnection(folder_ / "Client.outbox").Rows("select RoomNo from Outbox order by Id"),
            (TRows{{"1203"}, {"1204"}}));
}

// The password comes from libpq's password file, and libpq's own settings (TLS among them) pass
// through the setting to libpq.
TEST_F(PostgresRecordStoreServerTest, PasswordFileAndLibpqSettingsReachLibpq) {
  cluster_.AddPasswordRole("frontdesk", "desk-pw", "hotel");
  const std::string setting = Setting() + " user=frontdesk";
  const TTempFolder home;
  const std::string passwordFile = (home / "pgpass").string();
  WriteFileBytes(passwordFile, "127.0.0.1:" + std::to_string(cluster_.Port()) + ":hotel:frontdesk:desk-pw\n");
  std::filesystem::permissions(passwordFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  const struct {
    std::string setting;
    std::string logLine;  // at start-up; "" when connected
  } cases[] = {
      {setting + " passfile=" + home.Folder() + "missing", "fe_sendauth: no password supplied"},
      {setting + " passfile=" + passwordFile, ""},
      {setting + " passfile=" + passwordFile + " sslmode=require", "server does not support SSL, but SSL was required"},
  };
  for (const auto& trial : cases) {
    const TTempFolder folder;
    TLogFile log((folder / "20240503.LOG").string(), [] { return TDateTimeParts{2024, 5, 3, 9, 0, 0, 0}; });
    TDoorlockRecordManager store(log);
    store.Connect(folder.Folder(), trial.setting);
    const std::vector<std::string> lines = LogMessages(folder / "20240503.LOG");
    if (trial.logLine.empty()) {
      EXPECT_TRUE(lines.empty()) << trial.setting << ": " << testing::PrintToString(lines);
      continue;
    }
    ASSERT_EQ(lines.size(), 1u) << trial.setting;
    EXPECT_NE(lines[0].find(trial.logLine), std::string::npos) << lines[0];
  }
}

// A setting that the store refuses: one line at start-up, the same line for every operation,
// nothing connected and the password nowhere in the log.
struct TRefusedCase {
  const char* name;
  std::string setting;
  std::string lineStart;
};

class PostgresRecordStoreRefused : public testing::TestWithParam<TRefusedCase> {};

TEST_P(PostgresRecordStoreRefused, SettingIsRefusedAtStartUpAndByEveryOperation) {
  const TTempFolder folder;
  TLogFile log((folder / "20240503.LOG").string(), [] { return TDateTimeParts{2024, 5, 3, 9, 0, 0, 0}; });
  TDoorlockRecordManager store(log);
  store.Connect(folder.Folder(), GetParam().setting);
  EXPECT_EQ(store.SettingError().find(GetParam().lineStart), 0u) << store.SettingError();
  EXPECT_FALSE(store.AddRoom("1203", 1));
  EXPECT_EQ(store.ReadLastCheckInTime("1203"), std::nullopt);
  const std::vector<std::string> lines = LogMessages(folder / "20240503.LOG");
  EXPECT_EQ(lines, std::vector<std::string>(3, store.SettingError()));
  EXPECT_EQ(ReadFileBytes(folder / "20240503.LOG").find("s3cret"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, PostgresRecordStoreRefused,
    testing::Values(
        TRefusedCase{"PasswordKeyword", "host=db.hotel.lan dbname=hotel user=desk password=s3cret",
                     "RecordStore holds a password"},
        TRefusedCase{"PasswordInUri", "postgresql://desk:s3cret@db.hotel.lan/hotel", "RecordStore holds a password"},
        TRefusedCase{"PasswordInUriQuery", "postgresql://db.hotel.lan/hotel?password=s3cret",
                     "RecordStore holds a password"},
        TRefusedCase{"PasswordInQuotedValue", "host=db.hotel.lan dbname='user=x password=s3cret'",
                     "RecordStore holds a password"},
        TRefusedCase{"Malformed", "host=db.hotel.lan nonsense", "RecordStore is no valid connection string"},
        TRefusedCase{"UnknownKeyword", "host=db.hotel.lan passwrd=s3cret",
                     "RecordStore is no valid connection string"}),
    [](const testing::TestParamInfo<TRefusedCase>& info) { return info.param.name; });

}  // namespace
