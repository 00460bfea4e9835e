// zrd_store_copy as a hotel runs it: a desk's Client.mdb with rows (quotes, Chinese text, a room
// with two rows, empty values) copied into a throwaway PostgreSQL store, refused the second time,
// and added again when told to.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "PostgresCluster.h"
#include "StoreTestSupport.h"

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
    cluster_.CreateDatabase("hotel", ZRD_CLIENT_PG_SQL);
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
  TRows Rows(const std::string& sql) const { return TPostgresConnection(cluster_.ConnectionString("hotel")).Rows(sql); }

  TPostgresCluster cluster_;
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
  const TRun first = RunStoreCopy({ClientMdb().string(), cluster_.ConnectionString("hotel")});
  EXPECT_EQ(first.Status, 0) << first.Output;
  EXPECT_NE(first.Output.find("copied 3 rooms and 2 issued cards"), std::string::npos) << first.Output;
  EXPECT_EQ(Rows(RoomsQuery), CopiedRooms);
  EXPECT_EQ(Rows(RecordsQuery), CopiedRecords);

  const TRun second = RunStoreCopy({ClientMdb().string(), cluster_.ConnectionString("hotel")});
  EXPECT_EQ(second.Status, 1) << second.Output;
  EXPECT_NE(second.Output.find("already holds 5 rows; nothing was copied"), std::string::npos) << second.Output;
  EXPECT_EQ(Rows("select count(*) from T_IssueCardRecord"), (TRows{{"2"}}));

  // A second desk's file: rooms keep one row with the latest time, the journal adds up.
  TSecondConnection(ClientMdb()).Execute("update T_Room set LastCheckInTime = '2024-06-01 07:00:00.000' where RoomNo = ''");
  const TRun again = RunStoreCopy({"--again", ClientMdb().string(), cluster_.ConnectionString("hotel")});
  EXPECT_EQ(again.Status, 0) << again.Output;
  EXPECT_EQ(Rows(RoomsQuery), (TRows{{"", "2024-06-01 07:00:00.000"}, CopiedRooms[1], CopiedRooms[2]}));
  EXPECT_EQ(Rows("select count(*) from T_IssueCardRecord"), (TRows{{"4"}}));
}

// What the tool refuses, leaving the store as it was.
TEST_F(StoreCopy, RefusalsCopyNothing) {
  // A file with a time that the program could not read back (PostgreSQL would take it as a day).
  const std::filesystem::path odd = folder_ / "odd.mdb";
  std::filesystem::copy_file(ClientMdb(), odd);
  TSecondConnection(odd).Execute("insert into T_Room values ('9999', 'yesterday')");
  // A store that takes the rooms and then refuses the journal: the rooms go back out with it.
  cluster_.CreateDatabase("half", "");
  TPostgresConnection(cluster_.ConnectionString("half")).Execute("create table T_Room(RoomNo text, LastCheckInTime timestamp(3))");

  const std::string setting = cluster_.ConnectionString("hotel");
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  } cases[] = {
      {{odd.string(), setting}, 1, "T_Room, RoomNo '9999': 'yesterday' is not a valid date and time"},
      {{ClientMdb().string(), cluster_.ConnectionString("half")}, 1, "relation \"t_issuecardrecord\" does not exist"},
      {{ClientMdb().string(), setting + " password=s3cret"}, 1, "RecordStore holds a password"},
      {{(folder_ / "missing.mdb").string(), setting}, 1, "unable to open database file"},
      {{ClientMdb().string()}, 2, "usage: zrd_store_copy"},
      {{"--force", ClientMdb().string(), setting}, 2, "usage: zrd_store_copy"},
  };
  for (const auto& refusal : cases) {
    const TRun run = RunStoreCopy(refusal.arguments);
    EXPECT_EQ(run.Status, refusal.status) << run.Output;
    EXPECT_NE(run.Output.find(refusal.message), std::string::npos) << run.Output;
    EXPECT_EQ(run.Output.find("s3cret"), std::string::npos) << run.Output;
  }
  EXPECT_EQ(Rows("select (select count(*) from T_Room) + (select count(*) from T_IssueCardRecord)"), (TRows{{"0"}}));
  EXPECT_EQ(TPostgresConnection(cluster_.ConnectionString("half")).Rows("select count(*) from T_Room"), (TRows{{"0"}}));
}

}  // namespace
