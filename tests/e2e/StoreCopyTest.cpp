// zrd_store_copy as a hotel runs it: a desk's Client.mdb with rows (quotes, Chinese text, a room
// with two rows, empty values) copied into a throwaway PostgreSQL store, refused the second time,
// and added again when told to.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "PostgresCluster.h"
#include "StoreTestSupport.h"
#include "doorlock/RecordOutboxUnit.h"

namespace {

struct TRun {
  int Status = -1;
  std::string Output;  // standard output and standard error
};

// Runs the tool of the runnable folder with the arguments, each quoted for the shell.
TRun RunStoreCopy(const std::vector<std::string>& arguments) {
  std::string command = std::string(ZRD_DIST_DIR) + "/zrd_store_copy";
  for (const std::string& argument : arguments) command += " '" + argument + "'";
  TRun run;
  FILE* output = popen((command + " 2>&1").c_str(), "r");
  if (output == nullptr) return run;
  char buffer[4096];
  for (std::size_t read; (read = fread(buffer, 1, sizeof buffer, output)) > 0;) run.Output.append(buffer, read);
  const int status = pclose(output);
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class StoreCopy : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(ZRD_CLIENT_DB, ClientMdb());
    TSecondConnection(ClientMdb())
        .Execute(
            "insert into T_Room values ('0102''03', '2024-05-01 08:00:00.250'), ('东楼0203', '2024-05-02 09:30:00.000'), "
            "('东楼0203', '2024-05-03 10:45:00.125'), ('', NULL);"
            "insert into T_IssueCardRecord values ('R-''1', '123', '0102''03', 1, '2024-05-01 08:00:00.250', "
            "'2024-05-01 08:00:00.000', '2024-05-03 12:00:00.000', 0, '张''伟', '2024-05-01 08:01:02.003'), "
            "('', '124', '东楼0203', 1, '2024-05-03 10:45:00.125', '2024-05-03 10:45:00.000', "
            "'2024-05-04 12:00:00.000', 1, '李四', '2024-05-03 10:46:00.000')");
  }

  std::filesystem::path ClientMdb() const { return folder_ / "Client.mdb"; }
  TRows Rows(const std::string& sql) const { return TPostgresConnection(setting_).Rows(sql); }

  const std::string setting_ = SharedDatabase(ZRD_CLIENT_PG_SQL);
  TTempFolder folder_;
};

const char* const RoomsQuery =
    "select RoomNo, to_char(LastCheckInTime, 'YYYY-MM-DD HH24:MI:SS.MS') from T_Room order by RoomNo";
const char* const RecordsQuery =
    "select RegisterId, CardNo, RoomNo, CardType, to_char(LastCheckInTime, 'YYYY-MM-DD HH24:MI:SS.MS'), "
    "to_char(CheckInTime, 'YYYY-MM-DD HH24:MI'), to_char(CheckOutTime, 'YYYY-MM-DD HH24:MI'), IsCopy, GuestName, "
    "to_char(OpratingTime, 'YYYY-MM-DD HH24:MI:SS.MS') from T_IssueCardRecord order by CardNo";

const TRows CopiedRooms = {{"", "NULL"}, {"0102'03", "2024-05-01 08:00:00.250"}, {"东楼0203", "2024-05-03 10:45:00.125"}};
const TRows CopiedRecords = {
    {"R-'1", "123", "0102'03", "1", "2024-05-01 08:00:00.250", "2024-05-01 08:00", "2024-05-03 12:00", "f", "张'伟",
     "2024-05-01 08:01:02.003"},
    {"", "124", "东楼0203", "1", "2024-05-03 10:45:00.125", "2024-05-03 10:45", "2024-05-04 12:00", "t", "李四",
     "2024-05-03 10:46:00.000"}};

TEST_F(StoreCopy, CopiesEveryRowOnceAndAgainOnlyWhenTold) {
  const TRun first = RunStoreCopy({ClientMdb().string(), setting_});
  EXPECT_EQ(first.Status, 0) << first.Output;
  EXPECT_NE(first.Output.find("copied 3 rooms and 2 issued cards"), std::string::npos) << first.Output;
  EXPECT_EQ(Rows(RoomsQuery), CopiedRooms);
  EXPECT_EQ(Rows(RecordsQuery), CopiedRecords);

  const TRun second = RunStoreCopy({ClientMdb().string(), setting_});
  EXPECT_EQ(second.Status, 1) << second.Output;
  EXPECT_NE(second.Output.find("already holds 5 rows; nothing was copied"), std::string::npos) << second.Output;
  EXPECT_EQ(Rows("select count(*) from T_IssueCardRecord"), (TRows{{"2"}}));

  // The same file again adds no record twice; a room keeps one row with the latest time, and a
  // row new in the file is added.
  TSecondConnection(ClientMdb()).Execute("update T_Room set LastCheckInTime = '2024-06-01 07:00:00.000' where RoomNo = ''");
  const TRun again = RunStoreCopy({"--again", ClientMdb().string(), setting_});
  EXPECT_EQ(again.Status, 0) << again.Output;
  EXPECT_EQ(Rows(RoomsQuery), (TRows{{"", "2024-06-01 07:00:00.000"}, CopiedRooms[1], CopiedRooms[2]}));
  EXPECT_EQ(Rows(RecordsQuery), CopiedRecords);
  TSecondConnection(ClientMdb()).Execute("insert into T_IssueCardRecord(RegisterId, CardNo, RoomNo) values ('R-2', '125', '')");
  EXPECT_EQ(RunStoreCopy({"--again", ClientMdb().string(), setting_}).Status, 0);
  EXPECT_EQ(Rows("select CardNo, count(*) from T_IssueCardRecord group by CardNo order by CardNo"),
            (TRows{{"123", "1"}, {"124", "1"}, {"125", "1"}}));
}

// Times written by other tools in other forms are compared as times, not as texts: the room keeps
// its latest check-in.
TEST_F(StoreCopy, RoomTimesInOtherFormsAreComparedAsTimes) {
  TSecondConnection(ClientMdb())
      .Execute("insert into T_Room values ('1201', '2024-05-03T14:30:00'), ('1201', '2024-05-03 15:00:00.000'), "
               "('1201', '2024-05-03 14:59')");
  const TRun run = RunStoreCopy({ClientMdb().string(), setting_});
  EXPECT_EQ(run.Status, 0) << run.Output;
  EXPECT_EQ(Rows("select to_char(LastCheckInTime, 'YYYY-MM-DD HH24:MI:SS.MS') from T_Room where RoomNo = '1201'"),
            (TRows{{"2024-05-03 15:00:00.000"}}));
}

// A store that takes the rooms and the first record and then refuses the second: the copy is one
// transaction, so nothing stays.
TEST_F(StoreCopy, CopyFailingHalfWayLeavesNothing) {
  TPostgresConnection(setting_)
      .Execute("alter table T_IssueCardRecord add constraint NoCard124 check (CardNo <> '124')");
  const TRun run = RunStoreCopy({ClientMdb().string(), setting_});
  EXPECT_EQ(run.Status, 1) << run.Output;
  EXPECT_NE(run.Output.find("violates check constraint \"nocard124\""), std::string::npos) << run.Output;
  EXPECT_NE(run.Output.find("nothing was copied"), std::string::npos) << run.Output;
  EXPECT_EQ(Rows("select (select count(*) from T_Room) + (select count(*) from T_IssueCardRecord)"), (TRows{{"0"}}));
}

// A frozen server (of its own): the tool gives up by itself within its deadlines.
TEST(StoreCopyFrozen, FrozenServerEndsTheCopyWithinItsDeadline) {
  TPostgresCluster cluster;
  cluster.CreateDatabase("hotel", ZRD_CLIENT_PG_SQL);
  const TTempFolder folder;
  std::filesystem::copy_file(ZRD_CLIENT_DB, folder / "Client.mdb");
  cluster.Freeze();
  const auto start = std::chrono::steady_clock::now();
  const TRun run = RunStoreCopy({(folder / "Client.mdb").string(), cluster.ConnectionString("hotel")});
  const auto took = std::chrono::steady_clock::now() - start;
  cluster.Thaw();
  EXPECT_EQ(run.Status, 1) << run.Output;
  EXPECT_NE(run.Output.find("did not answer within 3 s"), std::string::npos) << run.Output;
  EXPECT_LT(took, std::chrono::seconds(10));
}

// A desk's outbox sent by hand: one transaction, each entry kept once even when the store had it
// already, and the outbox emptied; a refused entry sends nothing and keeps the outbox.
TEST_F(StoreCopy, OutboxIsSentOnceInOneTransaction) {
  const std::filesystem::path outboxFile = folder_ / "Client.outbox";
  {
    TRecordOutbox outbox(outboxFile.string());
    TOutboxEntry room;
    room.Record.RoomNo = "1201";
    room.Record.LastCheckInTime = At(2024, 5, 3, 15, 0);
    outbox.Add(room);
    for (const char* id : {"id-1", "id-2"}) {
      TOutboxEntry record;
      record.Kind = TOutboxEntry::TKind::IssueCardRecord;
      record.Record = {"R", id, "1201", 1, At(2024, 5, 3, 15, 0), At(2024, 5, 3, 15, 0), At(2024, 5, 5, 12, 0),
                       false, "G", At(2024, 5, 3, 15, 1), id};
      outbox.Add(record);
    }
  }
  TPostgresConnection store(setting_);
  store.Execute("insert into T_IssueCardRecord(RecordId, CardNo) values ('id-1', 'id-1')");
  store.Execute("alter table T_IssueCardRecord add constraint NoId2 check (CardNo <> 'id-2')");
  const TRun refused = RunStoreCopy({"--outbox", outboxFile.string(), setting_});
  EXPECT_EQ(refused.Status, 1) << refused.Output;
  EXPECT_EQ(Rows("select count(*) from T_Room"), (TRows{{"0"}}));
  EXPECT_EQ(TSecondConnection(outboxFile).Rows("select count(*) from Outbox"), (TRows{{"3"}}));

  store.Execute("alter table T_IssueCardRecord drop constraint NoId2");
  const TRun sent = RunStoreCopy({"--outbox", outboxFile.string(), setting_});
  EXPECT_EQ(sent.Status, 0) << sent.Output;
  EXPECT_NE(sent.Output.find("sent 3 entries"), std::string::npos) << sent.Output;
  EXPECT_EQ(Rows("select RecordId, count(*) from T_IssueCardRecord group by RecordId order by RecordId"),
            (TRows{{"id-1", "1"}, {"id-2", "1"}}));
  EXPECT_EQ(Rows("select RoomNo, LastCheckInTime from T_Room"), (TRows{{"1201", "2024-05-03 15:00:00"}}));
  EXPECT_EQ(TSecondConnection(outboxFile).Rows("select count(*) from Outbox"), (TRows{{"0"}}));
}

// What the tool refuses, leaving the store as it was.
TEST_F(StoreCopy, RefusalsCopyNothing) {
  // A file with a time that the program could not read back (PostgreSQL would take it as a day).
  const std::filesystem::path odd = folder_ / "odd.mdb";
  std::filesystem::copy_file(ClientMdb(), odd);
  TSecondConnection(odd).Execute("insert into T_Room values ('9999', 'yesterday')");

  const std::string setting = setting_;
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  } cases[] = {
      {{odd.string(), setting}, 1, "T_Room, RoomNo '9999': 'yesterday' is not a valid date and time"},
      {{ClientMdb().string(), setting + " password=s3cret"}, 1, "RecordStore holds a password"},
      {{(folder_ / "missing.mdb").string(), setting}, 1, "unable to open database file"},
      {{ClientMdb().string()}, 2, "usage: zrd_store_copy"},
      {{"--force", ClientMdb().string(), setting}, 2, "usage: zrd_store_copy"},
      {{"--outbox", "--again", ClientMdb().string(), setting}, 2, "usage: zrd_store_copy"},
      {{"--outbox", (folder_ / "missing.outbox").string(), setting}, 1, "no such file"},
  };
  for (const auto& refusal : cases) {
    const TRun run = RunStoreCopy(refusal.arguments);
    EXPECT_EQ(run.Status, refusal.status) << run.Output;
    EXPECT_NE(run.Output.find(refusal.message), std::string::npos) << run.Output;
    EXPECT_EQ(run.Output.find("s3cret"), std::string::npos) << run.Output;
  }
  EXPECT_EQ(Rows("select (select count(*) from T_Room) + (select count(*) from T_IssueCardRecord)"), (TRows{{"0"}}));
}

}  // namespace
