#include "doorlock/SqliteRecordStoreUnit.h"

#include <sqlite3.h>

#include <stdexcept>

#include "doorlock/SqliteStatementUnit.h"

namespace {

// A second program reading or briefly writing the file makes an operation wait, not fail.
constexpr int BusyTimeoutMilliseconds = 5000;

constexpr const char* SelectLastCheckInTime = "select LastCheckInTime from T_Room where RoomNo=:RoomNo";
constexpr const char* UpdateRoom = "update T_Room set LastCheckInTime=:LastCheckInTime where RoomNo=:RoomNo";
constexpr const char* InsertRoom =
    "insert into T_Room(RoomNo, LastCheckInTime) Values(:RoomNo, :LastCheckInTime)";
constexpr const char* InsertIssueCardRecord =
    "insert into T_IssueCardRecord(RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, CheckInTime, "
    "CheckOutTime, IsCopy, GuestName, OpratingTime)\n"
    " Values(:RegisterId, :CardNo, :RoomNo, :CardType, :LastCheckInTime, :CheckInTime, :CheckOutTime, "
    ":IsCopy, :GuestName, :OpratingTime)";

}  // namespace

TSqliteRecordStore::TSqliteRecordStore(std::string databasePath, const std::atomic<bool>& stopping)
    : databasePath_(std::move(databasePath)), stopping_(stopping) {}

TSqliteRecordStore::~TSqliteRecordStore() { sqlite3_close_v2(connection_); }

void TSqliteRecordStore::Open() { Connection(); }

sqlite3* TSqliteRecordStore::Connection() {
  if (connection_ != nullptr) return connection_;
  sqlite3* connection = nullptr;
  // Read-write without CREATE: a missing file is an error, never a new empty database.
  if (sqlite3_open_v2(databasePath_.c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    const std::runtime_error failure = connection == nullptr
                                           ? std::runtime_error("out of memory (" + databasePath_ + ")")
                                           : SqliteError(connection, databasePath_);
    sqlite3_close_v2(connection);
    throw failure;
  }
  // Opening reads nothing; these are the first reads, so a file that is no database fails here.
  // WAL lets other programs read while the store writes; FULL makes every commit durable.
  if (sqlite3_busy_timeout(connection, BusyTimeoutMilliseconds) != SQLITE_OK ||
      sqlite3_exec(connection, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) !=
          SQLITE_OK) {
    const std::runtime_error failure = SqliteError(connection, databasePath_);
    sqlite3_close_v2(connection);
    throw failure;
  }
  connection_ = connection;
  return connection_;
}

double TSqliteRecordStore::GetLastCheckInTime(const std::string& roomNo) {
  TSqliteStatement query(Connection(), databasePath_, SelectLastCheckInTime);
  query.BindText(":RoomNo", roomNo);
  return query.Step() ? query.DateTimeColumn(0) : 0;
}

int64_t TSqliteRecordStore::UpdateLastCheckInTime(const std::string& roomNo, double time) {
  sqlite3* connection = Connection();
  TSqliteStatement query(connection, databasePath_, UpdateRoom);
  query.BindDateTime(":LastCheckInTime", time);
  query.BindText(":RoomNo", roomNo);
  query.Step();
  return sqlite3_changes64(connection);
}

void TSqliteRecordStore::AddRoom(const std::string& roomNo, double time) {
  TSqliteStatement query(Connection(), databasePath_, InsertRoom);
  query.BindText(":RoomNo", roomNo);
  query.BindDateTime(":LastCheckInTime", time);
  query.Step();
}

void TSqliteRecordStore::AddIssueCardRecord(const TIssueCardRecord& record) {
  TSqliteStatement query(Connection(), databasePath_, InsertIssueCardRecord);
  query.BindText(":RegisterId", record.RegisterId);
  query.BindText(":CardNo", record.CardNo);
  query.BindText(":RoomNo", record.RoomNo);
  query.BindInteger(":CardType", record.CardType);
  query.BindDateTime(":LastCheckInTime", record.LastCheckInTime);
  query.BindDateTime(":CheckInTime", record.CheckInTime);
  query.BindDateTime(":CheckOutTime", record.CheckOutTime);
  query.BindBoolean(":IsCopy", record.IsCopy);
  query.BindText(":GuestName", record.GuestName);
  query.BindDateTime(":OpratingTime", record.OpratingTime);
  query.Step();
}
