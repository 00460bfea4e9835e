#include "doorlock/SqliteRecordStoreUnit.h"

#include <sqlite3.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

#include "doorlock/IssueCardRecordColumnsUnit.h"
#include "doorlock/SqliteStatementUnit.h"

namespace {

// A second program reading or briefly writing the file makes an operation wait, not fail.
constexpr int BusyTimeoutMilliseconds = 5000;
// How often a waiting operation looks again, and looks whether the program is stopping.
constexpr int BusyStepMilliseconds = 10;

constexpr const char* SelectLastCheckInTime = "select LastCheckInTime from T_Room where RoomNo=:RoomNo";
constexpr const char* UpdateRoom = "update T_Room set LastCheckInTime=:LastCheckInTime where RoomNo=:RoomNo";
constexpr const char* InsertRoom =
    "insert into T_Room(RoomNo, LastCheckInTime) Values(:RoomNo, :LastCheckInTime)";
// Two lines, as the Jet store's statement.
std::string InsertIssueCardRecord() {
  return "insert into T_IssueCardRecord(" + IssueCardRecordColumnList() + ")\n Values(" +
         IssueCardRecordNamedParameters() + ")";
}

}  // namespace

TSqliteRecordStore::TSqliteRecordStore(std::string databasePath, const std::atomic<bool>& stopping, TNote note)
    : databasePath_(std::move(databasePath)), stopping_(stopping), note_(std::move(note)) {}

void TSqliteRecordStore::Open() { Connection(); }

int TSqliteRecordStore::WaitWhileBusy(void* store, int attempt) {
  const TSqliteRecordStore& self = *static_cast<TSqliteRecordStore*>(store);
  if (self.stopping_) return 0;
  if (attempt * BusyStepMilliseconds >= BusyTimeoutMilliseconds) return 0;
  if (std::chrono::steady_clock::now() >= self.deadline_) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(BusyStepMilliseconds));
  return 1;
}

void TSqliteRecordStore::DropReplacedFile() {
  if (connection_ == nullptr) return;
  const std::optional<TFileIdentity> atPath = FileIdentityOf(databasePath_);
  if (atPath == openedFile_) return;
  // The log beside the path holds rows of the file opened, and SQLite leaves it as it is when
  // closing a file that has moved. Its rows are written into that file first, wherever it now
  // is, and the log emptied, so that they stay with their file and the file now at the path
  // never reads pages that are not its own. Until that succeeds the old file stays open.
  if (sqlite3_wal_checkpoint_v2(connection_.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) !=
      SQLITE_OK)
    throw SqliteError(connection_.get());
  connection_.reset();
  note_(databasePath_ + (atPath ? " was replaced by another file" : " was removed") +
        " while in use: the store closed it and uses the file at that path from now on");
}

sqlite3* TSqliteRecordStore::Connection() {
  DropReplacedFile();
  if (connection_ != nullptr) return connection_.get();
  // Read-write without CREATE: a missing file is an error, never a new empty database.
  TSqliteConnection connection = OpenSqlite(databasePath_, SQLITE_OPEN_READWRITE);
  // SQLite falls back to reading a file it may not write: nothing could be kept in it.
  if (sqlite3_db_readonly(connection.get(), "main") == 1) throw std::runtime_error(databasePath_ + " cannot be written");
  // Opening reads nothing; these are the first reads, so a file that is no database fails here.
  // WAL lets other programs read while the store writes; FULL makes every commit durable.
  // The file itself takes every commit at once (a checkpoint after each): a copy of the file
  // alone (a move to another file system and back) then holds all that was acknowledged.
  if (sqlite3_busy_handler(connection.get(), WaitWhileBusy, this) != SQLITE_OK ||
      sqlite3_wal_autocheckpoint(connection.get(), 1) != SQLITE_OK ||
      sqlite3_exec(connection.get(), "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) !=
          SQLITE_OK)
    throw SqliteError(connection.get());
  // The file just opened; gone already (removed in between): the next operation lets go of it.
  openedFile_ = FileIdentityOf(databasePath_).value_or(TFileIdentity{});
  connection_ = std::move(connection);
  return connection_.get();
}

double TSqliteRecordStore::GetLastCheckInTime(const std::string& roomNo) {
  TSqliteStatement query(Connection(), SelectLastCheckInTime);
  query.BindText(":RoomNo", roomNo);
  return query.Step() ? query.DateTimeColumn(0) : 0;
}

int64_t TSqliteRecordStore::UpdateLastCheckInTime(const std::string& roomNo, double time) {
  sqlite3* connection = Connection();
  TSqliteStatement query(connection, UpdateRoom);
  query.BindDateTime(":LastCheckInTime", time);
  query.BindText(":RoomNo", roomNo);
  query.Step();
  if (betweenUpdateAndCount_) betweenUpdateAndCount_();
  return sqlite3_changes64(connection);
}

void TSqliteRecordStore::AddRoom(const std::string& roomNo, double time) {
  TSqliteStatement query(Connection(), InsertRoom);
  query.BindText(":RoomNo", roomNo);
  query.BindDateTime(":LastCheckInTime", time);
  query.Step();
}

void TSqliteRecordStore::AddIssueCardRecord(const TIssueCardRecord& record) {
  TSqliteStatement query(Connection(), InsertIssueCardRecord().c_str());
  BindIssueCardRecord(query, record, TTimeForm::StoredText);
  query.Step();
}

void TSqliteRecordStore::CheckKeeping() {
  // Preparing reads the schema: a missing table or column fails here, before any card is made.
  sqlite3* connection = Connection();
  const TSqliteStatement roomUpdate(connection, UpdateRoom);
  const TSqliteStatement recordInsert(connection, InsertIssueCardRecord().c_str());
  if (sqlite3_exec(connection, "begin immediate", nullptr, nullptr, nullptr) != SQLITE_OK) throw SqliteError(connection);
  sqlite3_exec(connection, "rollback", nullptr, nullptr, nullptr);
}
