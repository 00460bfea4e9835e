// ZRD700KDoorlock with its SQLite store while someone else handles Client.mdb: the file removed
// or replaced by a backup while the program runs, and the database held locked by another
// program while issues wait and the program is told to stop.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "DoorlockDesk.h"
#include "HostProcess.h"
#include "StoreTestSupport.h"

namespace {

namespace fs = std::filesystem;

// With its store removed the desk makes no card it could not record: the PMS is told, and the
// log says why.
TEST(StoreFaultEndToEnd, RemovedStoreIsReportedAndNoCardIsMade) {
  THostProcess desk(true, DoorlockProgram);
  WriteDeskOptions(desk, "");
  ASSERT_TRUE(desk.Start()) << desk.StandardError();
  ASSERT_EQ(SendRequest(desk.Port(), IssueCardRequest("01", false)), IssuedCard(1));

  fs::remove(desk.Folder() / "Client.mdb");
  EXPECT_EQ(SendRequest(desk.Port(), IssueCardRequest("02", false)), NotIssuedCard());
  EXPECT_EQ(desk.Terminate(), 0) << desk.StandardError();

  // The removal once, then the one line of why no card was made. The removed file's log was
  // written into it first and left empty.
  const std::vector<std::string> log = LogEntries(desk.LogBytes());
  EXPECT_EQ(CountLinesWith(log, "Client.mdb was removed while in use"), 1u) << desk.LogBytes();
  EXPECT_EQ(CountLinesWith(log, "unable to open database file"), 1u) << desk.LogBytes();
  EXPECT_FALSE(fs::exists(desk.Folder() / "Client.mdb"));
  if (fs::exists(desk.Folder() / "Client.mdb-wal")) {
    EXPECT_EQ(fs::file_size(desk.Folder() / "Client.mdb-wal"), 0u);
  }
}

// A backup renamed over Client.mdb while the program runs (a new file at the path): it keeps its
// rows and takes the next ones, and the log says once that the file was replaced.
TEST(StoreFaultEndToEnd, BackupRenamedOverTheStoreKeepsItsRowsAndTakesTheNextOnes) {
  THostProcess desk(true, DoorlockProgram);
  WriteDeskOptions(desk, "");
  const TTempFolder elsewhere;
  const fs::path backup = elsewhere / "backup.mdb";
  fs::copy_file(ZRD_CLIENT_DB, backup);
  {
    TSecondConnection filler(backup);
    filler.Execute(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 300) "
        "insert into T_IssueCardRecord(RegisterId, CardNo, RoomNo, CardType, IsCopy, GuestName) "
        "select 'B-' || i, i, 'backup', 1, 0, 'backup' from n");
  }
  ASSERT_TRUE(desk.Start()) << desk.StandardError();
  ASSERT_EQ(SendRequest(desk.Port(), IssueCardRequest("01", false)), IssuedCard(1));

  const fs::path store = desk.Folder() / "Client.mdb";
  fs::copy_file(backup, store.string() + ".new");
  fs::rename(store.string() + ".new", store);
  EXPECT_EQ(SendRequest(desk.Port(), IssueCardRequest("02", false)), IssuedCard(2));
  EXPECT_EQ(desk.Terminate(), 0) << desk.StandardError();

  TSecondConnection restored(store);
  EXPECT_EQ(restored.Rows("select count(*) from T_IssueCardRecord where RoomNo = 'backup'"), (TRows{{"300"}}));
  EXPECT_EQ(restored.Rows("select RoomNo from T_IssueCardRecord where RoomNo <> 'backup'"), (TRows{{"010202"}}));
  EXPECT_EQ(restored.Rows("select RoomNo from T_Room"), (TRows{{"010202"}}));
  const std::vector<std::string> log = LogEntries(desk.LogBytes());
  EXPECT_EQ(CountLinesWith(log, "was replaced by another file"), 1u) << desk.LogBytes();
  EXPECT_EQ(CountLinesWith(log, "database"), 0u) << desk.LogBytes();
}

// Client.mdb moved to another file system and back while the program runs (a copy of the file
// alone, its side files left behind, then a new file at the path): every card answered as
// issued keeps its record.
TEST(StoreFaultEndToEnd, StoreMovedAwayAndBackKeepsEveryAcknowledgedRecord) {
  THostProcess desk(true, DoorlockProgram);
  WriteDeskOptions(desk, "");
  ASSERT_TRUE(desk.Start()) << desk.StandardError();
  for (const int64_t card : {1, 2, 3})
    ASSERT_EQ(SendRequest(desk.Port(), IssueCardRequest("0" + std::to_string(card), false)), IssuedCard(card));

  const TTempFolder elsewhere;
  const fs::path store = desk.Folder() / "Client.mdb";
  fs::copy_file(store, elsewhere / "Client.mdb");
  fs::remove(store);
  fs::copy_file(elsewhere / "Client.mdb", store);
  EXPECT_EQ(SendRequest(desk.Port(), IssueCardRequest("04", false)), IssuedCard(4));
  EXPECT_EQ(desk.Terminate(), 0) << desk.StandardError();

  EXPECT_EQ(TSecondConnection(store).Rows("select CardNo from T_IssueCardRecord order by CardNo"),
            (TRows{{"1"}, {"2"}, {"3"}, {"4"}}));
}

// Issues wait for a database that another program keeps locked; a termination signal then ends
// the program within the request service's stop wait: every waiting store operation gives up
// at once with its line, every issue finishes its work or, still waiting for the encoder, is not
// carried out, and the stop does not run out of time.
// (The stopping service closes the connections, so whether a reply still reaches the PMS is not
// the store's to say.)
TEST(StoreFaultEndToEnd, StopEndsIssuesThatWaitForALockedStore) {
  THostProcess desk(true, DoorlockProgram);
  WriteDeskOptions(desk, "");
  ASSERT_TRUE(desk.Start()) << desk.StandardError();
  TSecondConnection holder(desk.Folder() / "Client.mdb");
  holder.Execute("begin immediate");

  constexpr int Issues = 3;
  std::vector<std::thread> pms;
  for (int issue = 0; issue < Issues; ++issue)
    pms.emplace_back([&desk, issue] { SendRequest(desk.Port(), IssueCardRequest("0" + std::to_string(issue + 1), false)); });
  // Every request has reached its handler (each logs it first) before the signal comes.
  const bool allReceived = WaitForLogLines(desk, "收到消息", Issues);
  const int status = desk.Terminate();
  for (std::thread& thread : pms) thread.join();
  holder.Execute("rollback");
  ASSERT_TRUE(allReceived) << desk.LogBytes();

  EXPECT_EQ(status, 0) << desk.StandardError();
  const std::vector<std::string> log = LogEntries(desk.LogBytes());
  EXPECT_EQ(CountLinesWith(log, "Terminate Thread Timeout"), 0u) << desk.LogBytes();
  // An issue still waiting for the store or the encoder when the stop closed its connection is
  // not carried out; every other one finishes its work.
  const std::size_t carriedOut = CountLinesWith(log, "完成一次操作");
  const std::size_t abandoned = CountLinesWith(log, "The PMS closed the connection while the request waited for");
  EXPECT_EQ(carriedOut + abandoned, static_cast<std::size_t>(Issues)) << desk.LogBytes();
  // Each issue carried out found the file locked before its card, refused without waiting on.
  EXPECT_EQ(CountLinesWith(log, "database is locked"), carriedOut) << desk.LogBytes();
  EXPECT_EQ(CountLinesWith(log, "发卡成功"), 0u) << desk.LogBytes();
}

}  // namespace
