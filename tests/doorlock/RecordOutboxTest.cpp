// The outbox of a shared store: what a desk left in it is sent at the next start exactly once,
// whatever the server already holds of it; an entry the server refuses for good is set aside;
// and an old store without RecordId still takes the records.
#include "doorlock/RecordOutboxUnit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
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
  int IssueRecords() const { return std::stoi(Rows("select count(*) from T_IssueCardRecord").at(0).at(0)); }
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

// A server that takes half a second over each issue record of room "slow".
void SlowDownRoomSlow(const std::string& setting) {
  TPostgresConnection(setting).Execute(
      "create function ZrdSlow() returns trigger language plpgsql as $$ begin perform pg_sleep(0.5); return new; end $$; "
      "create trigger Slow before insert on T_IssueCardRecord for each row when (new.RoomNo = 'slow') "
      "execute function ZrdSlow()");
}

std::vector<TOutboxEntry> SlowRecords(int count) {
  std::vector<TOutboxEntry> entries;
  for (int i = 0; i < count; ++i) entries.push_back(Record("slow-" + std::to_string(i), "slow"));
  return entries;
}

// The outbox is sent by its own thread: a request that comes while 40 entries (20 s of the
// server's work) are being sent waits for its own statements only, each behind at most one of
// the sender's (3 s + 3 s at the very most; a generous margin for a loaded machine).
TEST_F(RecordOutboxTest, RequestDoesNotWaitWhileTheOutboxIsSent) {
  SlowDownRoomSlow(Setting());
  StartDesk();
  LeaveInOutbox(SlowRecords(40));
  ASSERT_TRUE(WaitFor([&] { return IssueRecords() >= 2; }));

  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(store_.CanKeep());
  EXPECT_EQ(store_.ReadLastCheckInTime("1201"), 0);
  EXPECT_TRUE(store_.UpdateLastCheckInTime("1201", At(2024, 5, 3, 14, 0)));
  EXPECT_TRUE(store_.AddIssueCardRecord("R", "1", "1201", 1, 1, 1, 2, false, "G", 1));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(9));
  EXPECT_LT(IssueRecords(), 40) << "the outbox was still being sent";
}

// The connection is lost while the outbox is sent: the entry the server did not confirm stays
// in the outbox and is sent again; every entry is kept exactly once.
TEST_F(RecordOutboxTest, ConnectionLostWhileTheOutboxIsSentLosesNothing) {
  SlowDownRoomSlow(Setting());
  LeaveInOutbox(SlowRecords(12));
  StartDesk();
  ASSERT_TRUE(WaitFor([&] { return IssueRecords() >= 3; }));
  TPostgresConnection(Setting())
      .Execute("select pg_terminate_backend(pid) from pg_stat_activity where datname = current_database() and "
               "application_name = 'ZRD700KDoorlock'");
  ASSERT_TRUE(WaitFor([&] { return Outbox("select count(*) from Outbox") == TRows{{"0"}}; }));
  EXPECT_EQ(Rows("select count(*), count(distinct RecordId) from T_IssueCardRecord"), (TRows{{"12", "12"}}));
}

// ---- the outbox file itself: a desk whose server is away keeps every write in it ----

// A server nobody answers at: every write goes to the outbox.
constexpr const char* AwayServer = "host=127.0.0.1 port=1 dbname=zrd700k connect_timeout=1";

int FileMode(const std::filesystem::path& file) {
  struct stat status {};
  return ::stat(file.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
}

class RecordOutboxFile : public testing::Test {
 protected:
  std::filesystem::path OutboxPath() const { return folder_ / "Client.outbox"; }
  std::vector<std::string> Log() const { return LogMessages(folder_ / "20240503.LOG"); }
  bool AddRecord(const std::string& registerId) {
    return store_.AddIssueCardRecord(registerId, "1", "1201", 1, 1, 1, 2, false, "G", 1);
  }
  TRows Kept() const {
    return TSecondConnection(OutboxPath()).Rows("select RegisterId from Outbox where SetAside = 0 order by Id");
  }

  TTempFolder folder_;
  TLogFile log_{(folder_ / "20240503.LOG").string(), [] { return TDateTimeParts{2024, 5, 3, 9, 0, 0, 0}; }};
  TDoorlockRecordManager store_{log_};
};

// Made by the program for its user alone, whatever the umask; SQLite's side files too.
TEST_F(RecordOutboxFile, IsMadeForItsOwnerAloneWhateverTheUmask) {
  for (const mode_t umask : {mode_t{0}, mode_t{022}}) {
    const TTempFolder folder;
    TLogFile log((folder / "20240503.LOG").string(), [] { return TDateTimeParts{2024, 5, 3, 9, 0, 0, 0}; });
    const mode_t before = ::umask(umask);
    {
      TDoorlockRecordManager store(log);
      store.Connect(folder.Folder(), AwayServer);
      EXPECT_TRUE(store.AddIssueCardRecord("R", "1", "1201", 1, 1, 1, 2, false, "G", 1));
      for (const char* file : {"Client.outbox", "Client.outbox-wal", "Client.outbox-shm"})
        EXPECT_EQ(FileMode(folder / file), 0600) << file << " under umask " << umask;
    }
    ::umask(before);
  }
}

// A file at the outbox's path that the program did not make is refused at start, with one line
// and the start-up's error box, and is neither read nor written: nothing is answered as kept.
struct TForeignOutbox {
  const char* name;
  std::function<void(const std::filesystem::path& outbox)> make;
  const char* why;
  bool needsRoot = false;  // only root can give a file to another user
};

class RecordOutboxForeign : public RecordOutboxFile, public testing::WithParamInterface<TForeignOutbox> {};

TEST_P(RecordOutboxForeign, IsRefusedAtStartAndNeverWritten) {
  if (GetParam().needsRoot && ::geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another user";
  GetParam().make(OutboxPath());
  const std::string bytes = ReadFileBytes(OutboxPath());
  const int mode = FileMode(OutboxPath());
  store_.Connect(folder_.Folder(), AwayServer);
  const std::string refused = "The outbox " + OutboxPath().string() + " was not made by this program and is not used: ";
  EXPECT_EQ(store_.SettingError().find(refused), 0u) << store_.SettingError();
  EXPECT_NE(store_.SettingError().find(GetParam().why), std::string::npos) << store_.SettingError();
  ASSERT_FALSE(Log().empty());
  EXPECT_EQ(Log()[0], store_.SettingError());

  EXPECT_FALSE(store_.CanKeep());
  EXPECT_FALSE(AddRecord("R"));
  EXPECT_EQ(store_.ReadLastCheckInTime("1201"), std::nullopt);
  EXPECT_EQ(ReadFileBytes(OutboxPath()), bytes);
  EXPECT_EQ(FileMode(OutboxPath()), mode);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RecordOutboxForeign,
    testing::Values(
        TForeignOutbox{"Garbage",
                       [](const std::filesystem::path& outbox) {
                         WriteFileBytes(outbox, std::string(4096, 'x'));
                         std::filesystem::permissions(outbox, std::filesystem::perms::owner_read |
                                                                  std::filesystem::perms::owner_write);
                       },
                       "file is not a database"},
        TForeignOutbox{"AnotherOutboxTable",
                       [](const std::filesystem::path& outbox) {
                         WriteFileBytes(outbox, "");
                         TSecondConnection(outbox).Execute("create table Outbox(Id integer, Payload text); "
                                                           "insert into Outbox values(1, 'planted')");
                         std::filesystem::permissions(outbox, std::filesystem::perms::owner_read |
                                                                  std::filesystem::perms::owner_write);
                       },
                       "its Outbox table is not the program's"},
        TForeignOutbox{"GarbageReadableByOthers",
                       [](const std::filesystem::path& outbox) {
                         WriteFileBytes(outbox, std::string(4096, 'x'));
                         std::filesystem::permissions(outbox, std::filesystem::perms::owner_read |
                                                                  std::filesystem::perms::owner_write |
                                                                  std::filesystem::perms::group_read |
                                                                  std::filesystem::perms::others_read);
                       },
                       "file is not a database"},
        TForeignOutbox{"UnrelatedTablesReadableByOthers",
                       [](const std::filesystem::path& outbox) {
                         WriteFileBytes(outbox, "");
                         TSecondConnection(outbox).Execute("create table Guests(Name text)");
                         std::filesystem::permissions(outbox, std::filesystem::perms::owner_read |
                                                                  std::filesystem::perms::owner_write |
                                                                  std::filesystem::perms::group_read |
                                                                  std::filesystem::perms::others_read);
                       },
                       "it holds a table Guests"},
        TForeignOutbox{"OpenToOthers",
                       [](const std::filesystem::path& outbox) {
                         { TRecordOutbox(outbox.string()).Open(); }
                         std::filesystem::permissions(outbox, std::filesystem::perms::all);
                       },
                       "may be read or written by others (mode 777, not 600)"},
        TForeignOutbox{"AnotherUsers",
                       [](const std::filesystem::path& outbox) {
                         { TRecordOutbox(outbox.string()).Open(); }
                         ASSERT_EQ(::chown(outbox.c_str(), 65534, 65534), 0);  // nobody
                       },
                       "belongs to another user", true},
        TForeignOutbox{"Link",
                       [](const std::filesystem::path& outbox) {
                         const std::filesystem::path target = outbox.parent_path() / "elsewhere.outbox";
                         { TRecordOutbox(target.string()).Open(); }
                         std::filesystem::create_symlink(target, outbox);
                       },
                       "is a link"}),
    [](const testing::TestParamInfo<TForeignOutbox>& info) { return info.param.name; });

// An outbox that an earlier version left readable by others (umask 022) is still the desk's own:
// it is narrowed to its owner and used, with what it holds. One that others may write is refused
// (above).
TEST_F(RecordOutboxFile, AnOwnOutboxReadableByOthersIsNarrowedAndKeepsItsEntries) {
  {
    TDoorlockRecordManager earlier(log_);
    earlier.Connect(folder_.Folder(), AwayServer);
    ASSERT_TRUE(earlier.AddIssueCardRecord("R1", "1", "1201", 1, 1, 1, 2, false, "G", 1));
  }
  for (const char* suffix : {"", "-wal", "-shm"})
    if (std::filesystem::exists(OutboxPath().string() + suffix))
      std::filesystem::permissions(OutboxPath().string() + suffix,
                                   std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                       std::filesystem::perms::group_read | std::filesystem::perms::others_read);
  store_.Connect(folder_.Folder(), AwayServer);
  ASSERT_TRUE(AddRecord("R2"));
  EXPECT_EQ(Kept(), (TRows{{"R1"}, {"R2"}}));
  EXPECT_EQ(FileMode(OutboxPath()), 0600);
  const std::vector<std::string> log = Log();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "The outbox's file " + OutboxPath().string() + " could be read by others: now its owner's alone"),
            log.end());
}

// The outbox removed while the program runs: the entries waiting in it are carried into a new
// file at the path, made for the owner alone, and the next writes go there too.
TEST_F(RecordOutboxFile, RemovedWhileRunningKeepsWhatWaited) {
  store_.Connect(folder_.Folder(), AwayServer);
  ASSERT_TRUE(AddRecord("R1"));
  ASSERT_TRUE(AddRecord("R2"));
  std::filesystem::remove(OutboxPath());
  ASSERT_TRUE(AddRecord("R3"));
  EXPECT_EQ(Kept(), (TRows{{"R1"}, {"R2"}, {"R3"}}));
  EXPECT_EQ(FileMode(OutboxPath()), 0600);
  const std::vector<std::string> log = Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "The outbox " + OutboxPath().string() +
                            " was removed or replaced while in use: its 2 entries were carried into the file now at that path");
}

// The outbox moved away and a copy of it put back under the same inode (cp over it) while the
// server is away: the entries acknowledged since the copy are not lost; one line says so.
TEST_F(RecordOutboxFile, CopiedBackInPlaceKeepsWhatWasAcknowledgedSince) {
  store_.Connect(folder_.Folder(), AwayServer);
  ASSERT_TRUE(AddRecord("R1"));
  ASSERT_TRUE(AddRecord("R2"));
  const std::string copy = ReadFileBytes(OutboxPath());
  ASSERT_TRUE(AddRecord("R3"));
  const std::optional<TFileIdentity> before = FileIdentityOf(OutboxPath().string());
  WriteFileBytes(OutboxPath(), copy);  // in place: the same inode, the older contents
  ASSERT_EQ(FileIdentityOf(OutboxPath().string()), before);

  ASSERT_TRUE(AddRecord("R4"));
  EXPECT_EQ(Kept(), (TRows{{"R1"}, {"R2"}, {"R3"}, {"R4"}}));
  const std::vector<std::string> log = Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) { return line.find("was overwritten in place") != std::string::npos; }),
            1)
      << testing::PrintToString(log);
}

}  // namespace
