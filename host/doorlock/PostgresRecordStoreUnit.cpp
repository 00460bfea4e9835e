#include "doorlock/PostgresRecordStoreUnit.h"

#include <libpq-fe.h>

#include <cstdio>
#include <random>

#include "platform/CodePage.h"
#include "platform/DateTimeUnit.h"

namespace {

// The server prints the date-time in the stored form, whatever its DateStyle.
constexpr const char* SelectLastCheckInTime =
    "select to_char(LastCheckInTime, 'YYYY-MM-DD HH24:MI:SS.MS') from T_Room where RoomNo=$1 limit 1";
// A room's time only ever moves forward, so that a write sent late or twice never moves it back.
constexpr const char* UpdateRoom =
    "update T_Room set LastCheckInTime=greatest(LastCheckInTime, $1::timestamp) where RoomNo=$2";
constexpr const char* UpsertRoom =
    "insert into T_Room(RoomNo, LastCheckInTime) values($1, $2) on conflict (RoomNo) "
    "do update set LastCheckInTime=greatest(T_Room.LastCheckInTime, excluded.LastCheckInTime)";
constexpr const char* InsertIssueCardRecord =
    "insert into T_IssueCardRecord(RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, CheckInTime, "
    "CheckOutTime, IsCopy, GuestName, OpratingTime) values($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)";
constexpr const char* InsertIssueCardRecordOnce =
    "insert into T_IssueCardRecord(RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, CheckInTime, "
    "CheckOutTime, IsCopy, GuestName, OpratingTime, RecordId) values($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11) "
    "on conflict (RecordId) do nothing";
// Whether T_IssueCardRecord has a unique key on RecordId alone (a missing table fails anyway).
constexpr const char* SelectRecordIdKey =
    "select to_regclass('T_IssueCardRecord') is null or exists(select 1 from pg_index i join pg_attribute a on a.attrelid = i.indrelid and a.attnum = i.indkey[0] "
    "where i.indrelid = to_regclass('T_IssueCardRecord') and i.indisunique and i.indnatts = 1 and "
    "a.attname = 'recordid')";

// 128 random bits in hexadecimal: no two desks make the same.
std::string NewRecordId() {
  static std::random_device source;
  std::string id;
  for (int part = 0; part < 4; ++part) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(source()));
    id += text;
  }
  return id;
}

}  // namespace

TPostgresRecordStore::TPostgresRecordStore(std::string connectionString, std::string outboxPath,
                                           const std::atomic<bool>& stopping, TNote note)
    : description_(DescribeRecordStore(connectionString)),
      link_(std::move(connectionString), stopping),
      outbox_(std::move(outboxPath)),
      note_(std::move(note)) {}

void TPostgresRecordStore::Connect() {
  if (!link_.Connect()) return;
  hasRecordId_ = HasRecordIdKey(link_);
  if (hasRecordId_ || noRecordIdNoted_) return;
  noRecordIdNoted_ = true;
  note_("T_IssueCardRecord has no unique RecordId (" + description_ +
        "): a record sent again after a lost answer may be kept twice; run Client.pg.upgrade-1.sql");
}

void TPostgresRecordStore::Open() {
  try {
    Connect();
  } catch (const ERecordStoreUnreachable& error) {
    // Logged as the start-up's failure; the lost line comes with the first write kept.
    throw std::runtime_error(error.what());
  }
  TrySendWaiting();
}

void TPostgresRecordStore::SendWaiting() {
  if (lost_ || outbox_.WaitingCount() > 0) TrySendWaiting();
}

void TPostgresRecordStore::NoteLost(const std::string& why) {
  if (lost_) return;
  lost_ = true;
  note_("The record store (" + description_ + ") cannot be reached: " + why + "; writes wait in " + outbox_.Path() +
        " until it answers");
}

bool TPostgresRecordStore::TrySendWaiting() {
  const std::vector<TOutboxEntry> waiting = outbox_.Waiting();
  if (waiting.empty() && !lost_) return true;
  int64_t sent = 0;
  int64_t setAside = 0;
  try {
    Connect();
    for (const TOutboxEntry& entry : waiting) {
      try {
        SendWrite(link_, entry, hasRecordId_);
      } catch (const ERecordStoreUnreachable&) {
        throw;
      } catch (const std::exception& refused) {
        // A retry will not mend it: kept for an administrator, and the others go on.
        outbox_.SetAside(entry.Id, refused.what());
        note_("The record store refused an entry of " + outbox_.Path() + ", set aside there: " + refused.what());
        ++setAside;
        continue;
      }
      outbox_.Remove(entry.Id);
      ++sent;
    }
  } catch (const ERecordStoreUnreachable& error) {
    NoteLost(error.what());
    if (sent > 0) note_(std::to_string(sent) + " entries of " + outbox_.Path() + " were sent before the store was lost");
    return false;
  }
  lost_ = false;
  note_("The record store (" + description_ + ") answers: " + std::to_string(waiting.size()) + " entries waited in " +
        outbox_.Path() + ", " + std::to_string(sent) + " sent" +
        (setAside > 0 ? ", " + std::to_string(setAside) + " set aside" : std::string()));
  return true;
}

bool HasRecordIdKey(TPostgresLink& link) {
  const TPostgresLink::TResult result = link.Run(SelectRecordIdKey, {});
  return std::string_view(PQgetvalue(result.get(), 0, 0)) == "t";
}

void SendWrite(TPostgresLink& link, const TOutboxEntry& entry, bool withRecordId) {
  const TIssueCardRecord& record = entry.Record;
  if (entry.Kind == TOutboxEntry::TKind::RoomTime) {
    link.Run(UpsertRoom, {AnsiToUtf8(record.RoomNo), FormatStoredDateTime(record.LastCheckInTime)});
    return;
  }
  std::vector<std::optional<std::string>> values = {
      AnsiToUtf8(record.RegisterId), AnsiToUtf8(record.CardNo), AnsiToUtf8(record.RoomNo),
      std::to_string(record.CardType), FormatStoredDateTime(record.LastCheckInTime),
      FormatStoredDateTime(record.CheckInTime), FormatStoredDateTime(record.CheckOutTime),
      record.IsCopy ? "true" : "false", AnsiToUtf8(record.GuestName), FormatStoredDateTime(record.OpratingTime)};
  if (!withRecordId) {
    link.Run(InsertIssueCardRecord, values);
    return;
  }
  values.emplace_back(record.RecordId);
  link.Run(InsertIssueCardRecordOnce, values);
}

void TPostgresRecordStore::Write(const TOutboxEntry& entry) {
  if (TrySendWaiting()) {
    try {
      Connect();
      SendWrite(link_, entry, hasRecordId_);
      return;
    } catch (const ERecordStoreUnreachable& error) {
      NoteLost(error.what());
    }
  }
  outbox_.Add(entry);
}

double TPostgresRecordStore::GetLastCheckInTime(const std::string& roomNo) {
  const std::optional<double> waiting = outbox_.LatestRoomTime(roomNo);
  double stored = 0;
  try {
    if (!TrySendWaiting()) throw ERecordStoreUnreachable("the record store cannot be reached");
    Connect();
    const TPostgresLink::TResult result = link_.Run(SelectLastCheckInTime, {AnsiToUtf8(roomNo)});
    if (PQntuples(result.get()) > 0 && !PQgetisnull(result.get(), 0, 0))
      stored = ParseStoredDateTime(PQgetvalue(result.get(), 0, 0));
  } catch (const ERecordStoreUnreachable& error) {
    NoteLost(error.what());
    if (waiting) return *waiting;
    throw std::runtime_error("The time of room " + roomNo + " cannot be read: " + error.what());
  }
  return waiting && *waiting > stored ? *waiting : stored;
}

int64_t TPostgresRecordStore::UpdateLastCheckInTime(const std::string& roomNo, double time) {
  const std::string timeText = FormatStoredDateTime(time);  // refuses a value that is no date-time first
  if (TrySendWaiting()) {
    try {
      Connect();
      const TPostgresLink::TResult result = link_.Run(UpdateRoom, {timeText, AnsiToUtf8(roomNo)});
      return std::stoll(PQcmdTuples(result.get()));
    } catch (const ERecordStoreUnreachable& error) {
      NoteLost(error.what());
    }
  }
  TOutboxEntry entry;
  entry.Record.RoomNo = roomNo;
  entry.Record.LastCheckInTime = time;
  outbox_.Add(entry);
  return 1;
}

void TPostgresRecordStore::AddRoom(const std::string& roomNo, double time) {
  FormatStoredDateTime(time);
  TOutboxEntry entry;
  entry.Record.RoomNo = roomNo;
  entry.Record.LastCheckInTime = time;
  Write(entry);
}

void TPostgresRecordStore::AddIssueCardRecord(const TIssueCardRecord& record) {
  TOutboxEntry entry;
  entry.Kind = TOutboxEntry::TKind::IssueCardRecord;
  entry.Record = record;
  if (entry.Record.RecordId.empty()) entry.Record.RecordId = NewRecordId();
  for (const double time : {record.LastCheckInTime, record.CheckInTime, record.CheckOutTime, record.OpratingTime})
    FormatStoredDateTime(time);
  Write(entry);
}
