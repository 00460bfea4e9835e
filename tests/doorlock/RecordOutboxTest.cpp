// The outbox of a shared store: what a desk left in it is sent at the next start exactly once,
// whatever the server already holds of it; an entry the server refuses for good is set aside;
// and an old store without RecordId still takes the records.
#include "doorlock/RecordOutboxUnit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "PostgresCluster.h"
#include "StoreTestSupport.h"
#include "doorlock/DoorlockRecordManagerUnit.h"

namespace {

TOutboxEntry RoomTime(const std::string& roomNo, double time) {
  TOutboxEntry entry;
  entry.Record.RoomNo = roomNo;
  entry.Record.LastCheckInTime = time;
  return entry;
}

TOutboxEntry Record(const std::string& recordId, const std::string& roomNo) {
  TOutboxEntry entry;
  entry.Kind = TOutboxEntry::TKind::IssueCardRecord;
  entry.Record = {"R-" + recordId, "1", roomNo, 1, At(2024, 5, 3, 14, 0), At(2024, 5, 3, 14, 0), At(2024, 5, 5, 12, 0),
                  false, "G", At(2024, 5, 3, 14, 1), recordId};
  return entry;
}

class RecordOutboxTest : public testing::Test {
 protected:
  const std::string& Setting() const { return setting_; }
  TRows Rows(const std::string& sql) const { return TPostgresConnection(Setting()).Rows(sql); }
  std::vector<std::string> Log() const { return LogMessages(folder_ / "20240503.LOG"); }
  TRows Outbox(const std::string& sql) const { return TSecondConnection(folder_ / "Client.outbox").Rows(sql); }
  // What a desk killed with entries waiting left behind.
  void LeaveInOutbox(const std::vector<TOutboxEntry>& entries) const {
    TRecordOutbox outbox((folder_ / "Client.outbox").string());
    for (const TOutboxEntry& entry : entries) outbox.Add(entry);
  }
  void StartDesk() { store_.Connect(folder_.Folder(), Setting()); }
  // Whether the desk's own thread has sent (or set aside) every entry and logged that it did.
  bool Drained(std::size_t logLines) const {
    return WaitFor([&] {
      return Outbox("select count(*) from Outbox where SetAside = 0") == TRows{{"0"}} && Log().size() >= logLines;
    });
  }

  const std::string setting_ = SharedDatabase(ZRD_CLIENT_PG_SQL);
  TTempFolder folder_;
  TLogFile log_{(folder_ / "20240503.LOG").string(), [] { return TDateTimeParts{2024, 5, 3, 9, 0, 0, 0}; }};
  TDoorlockRecordManager store_{log_};
};

// The desk was killed after writing the outbox: the entries go at the next start, in order.
TEST_F(RecordOutboxTest, EntriesLeftByAKilledDeskAreSentAtTheNextStartInOrder) {
  LeaveInOutbox({RoomTime("1201", At(2024, 5, 3, 14, 0)), Record("id-1", "1201"), RoomTime("1201", At(2024, 5, 3, 15, 0)),
                 Record("id-2", "1201")});
  StartDesk();
  ASSERT_TRUE(Drained(1)) << testing::PrintToString(Log());
  EXPECT_EQ(Rows("select RoomNo, LastCheckInTime from T_Room"), (TRows{{"1201", "2024-05-03 15:00:00"}}));
  EXPECT_EQ(Rows("select RecordId, RegisterId from T_IssueCardRecord order by RecordId"),
            (TRows{{"id-1", "R-id-1"}, {"id-2", "R-id-2"}}));
  EXPECT_EQ(Outbox("select count(*) from Outbox"), (TRows{{"0"}}));
  EXPECT_EQ(Log().size(), 1u);
  EXPECT_NE(Log().at(0).find("answers: 4 entries waited in " + (folder_ / "Client.outbox").string() + ", 4 sent"),
            std::string::npos);
}

// The server had committed the writes but the answer was lost (or the desk was killed before it
// removed them): sent again, the record is kept once and the room's time does not go back.
TEST_F(RecordOutboxTest, WriteTheServerAlreadyHasIsKeptOnce) {
  TPostgresConnection(Setting())
      .Execute("insert into T_Room values ('1201', '2024-05-03 16:00:00'); "
               "insert into T_IssueCardRecord(RecordId, RegisterId, RoomNo) values ('id-1', 'R-id-1', '1201')");
  LeaveInOutbox({Record("id-1", "1201"), RoomTime("1201", At(2024, 5, 3, 15, 0)), Record("id-2", "1201")});
  StartDesk();
  ASSERT_TRUE(Drained(1)) << testing::PrintToString(Log());
  EXPECT_EQ(Rows("select RecordId, count(*) from T_IssueCardRecord group by RecordId order by RecordId"),
            (TRows{{"id-1", "1"}, {"id-2", "1"}}));
  EXPECT_EQ(Rows("select LastCheckInTime from T_Room"), (TRows{{"2024-05-03 16:00:00"}}));
  EXPECT_EQ(Outbox("select count(*) from Outbox"), (TRows{{"0"}}));
}

// The server completes an insert after the desk gave up waiting for it (the answer is lost): the
// desk keeps the record in its outbox and sends it again, and the store keeps it once.
TEST_F(RecordOutboxTest, RecordCommittedAfterTheDeskGaveUpIsKeptOnce) {
  StartDesk();
  TPostgresConnection otherDesk(Setting());
  otherDesk.Execute("begin; lock table T_IssueCardRecord");
  // Released after the desk's 3 s deadline, before the server's own 5 s time-out.
  std::thread release([&otherDesk] {
    std::this_thread::sleep_for(std::chrono::milliseconds(3700));
    otherDesk.Execute("commit");
  });
  store_.AddIssueCardRecord("R", "1", "1201", 1, 1, 1, 2, false, "G", 1);
  release.join();
  EXPECT_EQ(Outbox("select count(*) from Outbox"), (TRows{{"1"}}));
  EXPECT_TRUE(WaitFor([&] { return Outbox("select count(*) from Outbox") == TRows{{"0"}}; }));
  EXPECT_EQ(Rows("select count(*) from T_IssueCardRecord"), (TRows{{"1"}}));
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 2u) << testing::PrintToString(log);
  EXPECT_NE(log[0].find("cannot be reached: The record store did not answer within 3 s"), std::string::npos) << log[0];
  EXPECT_NE(log[1].find("answers: 1 entries waited"), std::string::npos) << log[1];
}

// An entry the server refuses for a reason no retry mends is set aside with the reason, and the
// entries after it are sent.
TEST_F(RecordOutboxTest, RefusedEntryIsSetAsideAndTheOthersAreSent) {
  TPostgresConnection(Setting()).Execute("alter table T_IssueCardRecord add constraint NoBadRoom check (RoomNo <> 'bad')");
  LeaveInOutbox({Record("id-1", "bad"), Record("id-2", "1201")});
  StartDesk();
  ASSERT_TRUE(Drained(2)) << testing::PrintToString(Log());
  EXPECT_EQ(Rows("select RecordId from T_IssueCardRecord"), (TRows{{"id-2"}}));
  const TRows kept = Outbox("select RecordId, SetAside, Reason from Outbox");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0][0], "id-1");
  EXPECT_EQ(kept[0][1], "1");
  EXPECT_NE(kept[0][2].find("nobadroom"), std::string::npos) << kept[0][2];
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 2u) << testing::PrintToString(log);
  EXPECT_EQ(log[0].find("The record store refused an entry of " + (folder_ / "Client.outbox").string() + ", set aside there: "),
            0u)
      << log[0];
  EXPECT_NE(log[1].find("2 entries waited in " + (folder_ / "Client.outbox").string() + ", 1 sent, 1 set aside"),
            std::string::npos)
      << log[1];

  // Not sent again by later operations.
  store_.AddRoom("1202", At(2024, 5, 3, 14, 0));
  EXPECT_EQ(Rows("select count(*) from T_IssueCardRecord"), (TRows{{"1"}}));
  EXPECT_EQ(Outbox("select count(*) from Outbox"), (TRows{{"1"}}));
}

// A store made from the old schema file: one line, and the records are kept as before; after
// the upgrade script the line is gone and a record sent twice is kept once.
TEST_F(RecordOutboxTest, OldStoreWorksWithOneLineAndTheUpgradeScriptBringsRecordId) {
  const std::string old = SharedDatabase("");
  TPostgresConnection(old).Execute(
      "create table T_Room (RoomNo text not null, LastCheckInTime timestamp(3), constraint UQ_T_Room_RoomNo unique (RoomNo)); "
      "create table T_IssueCardRecord (RegisterId text, CardNo text, RoomNo text, CardType integer, "
      "LastCheckInTime timestamp(3), CheckInTime timestamp(3), CheckOutTime timestamp(3), IsCopy boolean, "
      "GuestName text, OpratingTime timestamp(3))");
  store_.Connect(folder_.Folder(), old);
  store_.AddIssueCardRecord("R", "1", "1201", 1, 1, 1, 2, false, "G", 1);
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].find("T_IssueCardRecord has no unique RecordId"), 0u) << Log()[0];
  EXPECT_NE(Log()[0].find("Client.pg.upgrade-1.sql"), std::string::npos);
  EXPECT_EQ(TPostgresConnection(old).Rows("select count(*) from T_IssueCardRecord"), (TRows{{"1"}}));

  TPostgresConnection(old).Execute(ReadFileBytes(ZRD_CLIENT_PG_UPGRADE_SQL));
  const TTempFolder otherFolder;
  TLogFile otherLog((otherFolder / "20240503.LOG").string(), [] { return TDateTimeParts{2024, 5, 3, 9, 0, 0, 0}; });
  {
    TRecordOutbox outbox((otherFolder / "Client.outbox").string());
    outbox.Add(Record("id-1", "1201"));
    outbox.Add(Record("id-1", "1201"));
  }
  TDoorlockRecordManager upgraded(otherLog);
  upgraded.Connect(otherFolder.Folder(), old);
  ASSERT_TRUE(WaitFor([&] { return LogMessages(otherFolder / "20240503.LOG").size() == 1; }));
  EXPECT_EQ(TPostgresConnection(old).Rows("select count(*) from T_IssueCardRecord where RecordId = 'id-1'"),
            (TRows{{"1"}}));
  const std::vector<std::string> lines = LogMessages(otherFolder / "20240503.LOG");
  ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
  EXPECT_NE(lines[0].find("2 entries waited"), std::string::npos);
}

// A service file entry with a password is refused like a password in the setting; one without
// is accepted.
TEST(RecordStoreService, EntryWithAPasswordIsRefused) {
  const TTempFolder folder;
  WriteFileBytes(folder / "services", "[withpw]\nhost=db.hotel.lan\npassword=s3cret\n[plain]\nhost=db.hotel.lan\n");
  setenv("PGSERVICEFILE", (folder / "services").c_str(), 1);
  for (const auto& [setting, refused] : {std::pair{"service=withpw", true}, std::pair{"service=plain", false}}) {
    TLogFile log((folder / "20240503.LOG").string(), [] { return TDateTimeParts{2024, 5, 3, 9, 0, 0, 0}; });
    TDoorlockRecordManager store(log);
    store.StopWaiting();  // nothing to connect to: only the setting is looked at
    store.Connect(folder.Folder(), setting);
    EXPECT_EQ(store.SettingError().find("RecordStore holds a password"), refused ? 0u : std::string::npos) << setting;
  }
  unsetenv("PGSERVICEFILE");
  EXPECT_EQ(ReadFileBytes(folder / "20240503.LOG").find("s3cret"), std::string::npos);
}

}  // namespace
