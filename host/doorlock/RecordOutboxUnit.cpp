#include "doorlock/RecordOutboxUnit.h"

#include <sqlite3.h>

#include <stdexcept>

#include "doorlock/SqliteStatementUnit.h"

namespace {

// Times are kept as the program's own numbers, so that an entry is sent exactly as it was made.
constexpr const char* Schema =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
    "create table if not exists Outbox(Id integer primary key autoincrement, Kind integer not null, "
    "RecordId text, RegisterId text, CardNo text, RoomNo text, CardType integer, LastCheckInTime real, "
    "CheckInTime real, CheckOutTime real, IsCopy integer, GuestName text, OpratingTime real, "
    "SetAside integer not null default 0, Reason text)";
constexpr const char* InsertEntry =
    "insert into Outbox(Kind, RecordId, RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, CheckInTime, "
    "CheckOutTime, IsCopy, GuestName, OpratingTime) values(:Kind, :RecordId, :RegisterId, :CardNo, :RoomNo, "
    ":CardType, :LastCheckInTime, :CheckInTime, :CheckOutTime, :IsCopy, :GuestName, :OpratingTime)";
constexpr const char* SelectWaiting =
    "select Id, Kind, RecordId, RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, CheckInTime, CheckOutTime, "
    "IsCopy, GuestName, OpratingTime from Outbox where SetAside=0 order by Id";
constexpr const char* CountWaiting = "select count(*) from Outbox where SetAside=0";
constexpr const char* SelectLatestRoomTime =
    "select max(LastCheckInTime) from Outbox where SetAside=0 and Kind=1 and RoomNo=:RoomNo";
constexpr const char* DeleteEntry = "delete from Outbox where Id=:Id";
constexpr const char* SetEntryAside = "update Outbox set SetAside=1, Reason=:Reason where Id=:Id";

}  // namespace

TRecordOutbox::TRecordOutbox(std::string path) : path_(std::move(path)) {}

TRecordOutbox::~TRecordOutbox() { sqlite3_close_v2(connection_); }

sqlite3* TRecordOutbox::Connection() {
  if (connection_ != nullptr) return connection_;
  sqlite3* connection = nullptr;
  if (sqlite3_open_v2(path_.c_str(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
      sqlite3_busy_timeout(connection, 5000) != SQLITE_OK ||
      sqlite3_exec(connection, Schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
    const std::runtime_error failure =
        connection == nullptr ? std::runtime_error("out of memory") : SqliteError(connection);
    sqlite3_close_v2(connection);
    throw std::runtime_error(path_ + ": " + failure.what());
  }
  connection_ = connection;
  return connection_;
}

void TRecordOutbox::Add(const TOutboxEntry& entry) {
  TSqliteStatement insert(Connection(), InsertEntry);
  const TIssueCardRecord& record = entry.Record;
  insert.BindInteger(":Kind", static_cast<int32_t>(entry.Kind));
  insert.BindText(":RecordId", record.RecordId);
  insert.BindText(":RegisterId", record.RegisterId);
  insert.BindText(":CardNo", record.CardNo);
  insert.BindText(":RoomNo", record.RoomNo);
  insert.BindInteger(":CardType", record.CardType);
  insert.BindReal(":LastCheckInTime", record.LastCheckInTime);
  insert.BindReal(":CheckInTime", record.CheckInTime);
  insert.BindReal(":CheckOutTime", record.CheckOutTime);
  insert.BindBoolean(":IsCopy", record.IsCopy);
  insert.BindText(":GuestName", record.GuestName);
  insert.BindReal(":OpratingTime", record.OpratingTime);
  insert.Step();
}

std::vector<TOutboxEntry> TRecordOutbox::Waiting() {
  TSqliteStatement select(Connection(), SelectWaiting);
  std::vector<TOutboxEntry> entries;
  while (select.Step()) {
    TOutboxEntry entry;
    entry.Id = select.Int64Column(0);
    entry.Kind = static_cast<TOutboxEntry::TKind>(select.Int64Column(1));
    TIssueCardRecord& record = entry.Record;
    record.RecordId = select.TextColumn(2);
    record.RegisterId = select.TextColumn(3);
    record.CardNo = select.TextColumn(4);
    record.RoomNo = select.TextColumn(5);
    record.CardType = static_cast<int32_t>(select.Int64Column(6));
    record.LastCheckInTime = select.RealColumn(7);
    record.CheckInTime = select.RealColumn(8);
    record.CheckOutTime = select.RealColumn(9);
    record.IsCopy = select.Int64Column(10) != 0;
    record.GuestName = select.TextColumn(11);
    record.OpratingTime = select.RealColumn(12);
    entries.push_back(std::move(entry));
  }
  return entries;
}

int64_t TRecordOutbox::WaitingCount() {
  TSqliteStatement count(Connection(), CountWaiting);
  count.Step();
  return count.Int64Column(0);
}

std::optional<double> TRecordOutbox::LatestRoomTime(const std::string& roomNo) {
  TSqliteStatement select(Connection(), SelectLatestRoomTime);
  select.BindText(":RoomNo", roomNo);
  if (!select.Step() || select.IsNull(0)) return std::nullopt;
  return select.RealColumn(0);
}

void TRecordOutbox::Remove(int64_t id) {
  TSqliteStatement remove(Connection(), DeleteEntry);
  remove.BindInt64(":Id", id);
  remove.Step();
}

void TRecordOutbox::SetAside(int64_t id, const std::string& reason) {
  TSqliteStatement update(Connection(), SetEntryAside);
  update.BindText(":Reason", reason);
  update.BindInt64(":Id", id);
  update.Step();
}
