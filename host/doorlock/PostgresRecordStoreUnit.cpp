/*
 * Keeps the rooms' check-in times and the card issue records on a shared PostgreSQL server, with
 * an outbox for writes that cannot go there now. A write goes straight to the server unless the
 * store is noted as lost or older writes wait; otherwise it joins the outbox, which SendWaiting
 * empties oldest first. A write that the server refuses is set aside with the reason, so the
 * others can go on. linkLock_ guards the one connection and what is known of it, and is held
 * around each use. Open comes first, since it opens the outbox.
 */
#include "doorlock/PostgresRecordStoreUnit.h"

#include <libpq-fe.h>

#include <cstdio>
#include <random>

#include "doorlock/IssueCardRecordColumnsUnit.h"
#include "platform/CodePage.h"
#include "platform/DateTimeUnit.h"

namespace {

// The server prints the date-time in the stored form, whatever its DateStyle.
constexpr const char* SelectLastCheckInTime =
    "select to_char(LastCheckInTime, 'YYYY-MM-DD HH24:MI:SS.MS') from T_Room where RoomNo=$1 limit 1";
// A check-in sent at once sets the room's time; a write sent late keeps the later time.
constexpr const char* UpdateRoom = "update T_Room set LastCheckInTime=$1 where RoomNo=$2";
constexpr const char* SetRoom =
    "insert into T_Room(RoomNo, LastCheckInTime) values($1, $2) on conflict (RoomNo) "
    "do update set LastCheckInTime=excluded.LastCheckInTime";
// PostgreSQL's greatest skips NULL, so a missing time on one side never wipes out the other. If
// 10:00 waited here while another desk stored 11:00, 11:00 stays.
constexpr const char* KeepLaterRoomTime =
    "insert into T_Room(RoomNo, LastCheckInTime) values($1, $2) on conflict (RoomNo) "
    "do update set LastCheckInTime=greatest(T_Room.LastCheckInTime, excluded.LastCheckInTime)";

// With a RecordId, sending the same record twice adds no second row and still counts as success,
// so a repeated entry can leave the outbox. The id is $11, after the ten columns, and must be
// bound last.
std::string InsertIssueCardRecord(bool withRecordId) {
  const std::string columns = IssueCardRecordColumnList();
  const std::string parameters = IssueCardRecordNumberedParameters();
  if (!withRecordId) return "insert into T_IssueCardRecord(" + columns + ") values(" + parameters + ")";
  return "insert into T_IssueCardRecord(" + columns + ", RecordId) values(" + parameters +
         ", $11) on conflict (RecordId) do nothing";
}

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
    // Eight digits and the closing zero. The padding keeps each id at 32 characters: 0x2a becomes
    // 0000002a.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(source()));
    id += text;
  }
  return id;
}

}  // namespace

// Members are initialised in the order of their declaration, not of this list: description_ must
// come before link_, which moves the connection string away, and note_ before outbox_, which
// receives it.
TPostgresRecordStore::TPostgresRecordStore(std::string connectionString, std::string outboxPath,
                                           const std::atomic<bool>& stopping, TNote note)
    : description_(DescribeRecordStore(connectionString)),
      stopping_(stopping),
      note_(std::move(note)),
      outbox_(std::move(outboxPath), note_),
      link_(std::move(connectionString), stopping) {}

// The caller holds linkLock_. The key is looked up again for each new connection, since the table
// may have changed meanwhile; the missing key is noted once in the object's life.
void TPostgresRecordStore::Connect(TDeadline deadline) {
  if (!link_.Connect(deadline)) return;
  hasRecordId_ = HasRecordIdKey(link_, deadline);
  if (hasRecordId_ || noRecordIdNoted_) return;
  noRecordIdNoted_ = true;
  note_("T_IssueCardRecord has no unique RecordId (" + description_ +
        "): a record sent again after a lost answer may be kept twice; run Client.pg.upgrade-1.sql");
}

void TPostgresRecordStore::Open() {
  // Before the server is tried, so that the outbox is open even when connecting fails.
  outbox_.Open();
  const std::lock_guard hold(linkLock_);
  try {
    Connect();
  } catch (const ERecordStoreUnreachable& error) {
    // Logged as the start-up's failure; the lost line comes with the first write kept.
    throw std::runtime_error(error.what());
  }
}

// Notes an outage once: further failures stay silent until SendWaiting clears lost_. While it is
// set, new writes go to the outbox without trying the server.
void TPostgresRecordStore::NoteLost(const std::string& why) {
  if (lost_) return;
  lost_ = true;
  note_("The record store (" + description_ + ") cannot be reached: " + why + "; writes wait in " + outbox_.Path() +
        " until it answers");
}

void TPostgresRecordStore::SetAside(const TOutboxEntry& entry, const std::string& reason) {
  outbox_.AddSetAside(entry, reason, deadline_);
  note_("The record store refused a write, set aside in " + outbox_.Path() + ": " + reason);
}

void TPostgresRecordStore::SendWaiting() {
  int64_t sent = 0;
  int64_t setAside = 0;
  while (!stopping_) {
    // The lock is taken anew for each entry, so a request waiting for the connection can get in
    // between two of them.
    const std::optional<TOutboxEntry> entry = outbox_.Oldest();
    const std::lock_guard hold(linkLock_);
    // With nothing waiting, a lost store is still tried: a successful Connect leads to lost_ being
    // cleared below, after which writes go straight to the server again.
    if (!entry && !lost_) break;
    try {
      Connect();
      if (!entry) break;
      SendWrite(link_, *entry, hasRecordId_, TRoomTimeRule::KeepLater);
    } catch (const ERecordStoreUnreachable& error) {
      NoteLost(error.what());
      if (sent > 0) note_(std::to_string(sent) + " entries of " + outbox_.Path() + " were sent before the store was lost");
      // The entry stays in the outbox, so a later call begins with it.
      return;
    } catch (const std::runtime_error& refused) {
      // A retry will not mend it: kept for an administrator, and the others go on.
      outbox_.SetAside(entry->Id, refused.what());
      note_("The record store refused an entry of " + outbox_.Path() + ", set aside there: " + refused.what());
      ++setAside;
      continue;
    }
    // Removed only once the server has confirmed it: a loss before that sends it again.
    outbox_.Remove(entry->Id);
    ++sent;
  }
  if (stopping_) return;
  const std::lock_guard hold(linkLock_);
  // Silent when there was neither an outage nor an entry. With five entries handled and one
  // refused, the note says 5 waited, 4 sent, 1 set aside.
  if (!lost_ && sent + setAside == 0) return;
  lost_ = false;
  note_("The record store (" + description_ + ") answers: " + std::to_string(sent + setAside) + " entries waited in " +
        outbox_.Path() + ", " + std::to_string(sent) + " sent" +
        (setAside > 0 ? ", " + std::to_string(setAside) + " set aside" : std::string()));
}

bool HasRecordIdKey(TPostgresLink& link, TDeadline deadline) {
  const TPostgresLink::TResult result = link.Run(SelectRecordIdKey, {}, deadline);
  // A select without a table gives exactly one row, and a boolean arrives in text form as t or f.
  return std::string_view(PQgetvalue(result.get(), 0, 0)) == "t";
}

void SendWrite(TPostgresLink& link, const TOutboxEntry& entry, bool withRecordId, TRoomTimeRule rule,
               TDeadline deadline) {
  const TIssueCardRecord& record = entry.Record;
  if (entry.Kind == TOutboxEntry::TKind::RoomTime) {
    // 0: no time recorded (a room copied from a file with an empty time).
    const std::optional<std::string> time =
        record.LastCheckInTime == 0 ? std::nullopt : std::optional(FormatStoredDateTime(record.LastCheckInTime));
    link.Run(rule == TRoomTimeRule::Set ? SetRoom : KeepLaterRoomTime, {AnsiToUtf8(record.RoomNo), time}, deadline);
    return;
  }
  std::vector<std::optional<std::string>> values = IssueCardRecordTexts(record);
  if (withRecordId) values.emplace_back(record.RecordId);
  link.Run(InsertIssueCardRecord(withRecordId).c_str(), values, deadline);
}

// Both conditions matter: a new write must not overtake those still waiting, nor spend its
// request's time on a server known to be away.
bool TPostgresRecordStore::SendsAtOnce() { return !lost_ && outbox_.WaitingCount(deadline_) == 0; }

// Takes a free lock even if the deadline has passed. With a deadline the result may not own the
// lock, so callers must check owns_lock before using link_.
std::unique_lock<TTimedLock> TPostgresRecordStore::LinkFor(TDeadline deadline) {
  std::unique_lock<TTimedLock> hold(linkLock_, std::try_to_lock);
  if (hold.owns_lock()) return hold;
  if (deadline == NoDeadline)
    hold.lock();
  else
    static_cast<void>(hold.try_lock_until(deadline));
  return hold;
}

// Holds OutboxReserve back from the request's time, so that a write the server did not take can
// still be put in the outbox before deadline_.
TDeadline TPostgresRecordStore::WriteDeadline() const {
  if (deadline_ == NoDeadline) return NoDeadline;
  return EarlierOf(Before(deadline_, OutboxReserve), RequestWriteWait);
}

// Returns normally whether the write was sent, set aside or kept for later; failing to get the
// connection in time also leads to the outbox.
void TPostgresRecordStore::Write(const TOutboxEntry& entry) {
  const TDeadline serverDeadline = WriteDeadline();
  if (SendsAtOnce()) {
    if (const auto hold = LinkFor(serverDeadline); hold.owns_lock()) {
      try {
        Connect(serverDeadline);
        SendWrite(link_, entry, hasRecordId_, TRoomTimeRule::Set, serverDeadline);
        return;
      } catch (const ERecordStoreUnreachable& error) {
        // The write may have taken effect before the connection was lost, yet it is kept and sent
        // again: room times keep the later value, and a unique RecordId stops a second row.
        NoteLost(error.what());
      } catch (const std::runtime_error& refused) {
        SetAside(entry, refused.what());
        return;
      }
    }
  }
  outbox_.Add(entry, deadline_);
}

double TPostgresRecordStore::GetLastCheckInTime(const std::string& roomNo) {
  // Read before the server: SendWaiting removes an entry only after sending it, so an entry that
  // leaves the outbox meanwhile is already in the server's answer. The other order could miss it
  // in both places.
  const std::optional<double> waiting = outbox_.LatestRoomTime(roomNo, deadline_);
  double stored = 0;
  {
    const auto hold = LinkFor(deadline_);
    if (!hold.owns_lock()) throw ERequestOverdue("the record store's connection, busy sending the outbox");
    try {
      Connect(deadline_);
      const TPostgresLink::TResult result = link_.Run(SelectLastCheckInTime, {AnsiToUtf8(roomNo)}, deadline_);
      if (PQntuples(result.get()) > 0 && !PQgetisnull(result.get(), 0, 0))
        stored = ParseStoredDateTime(PQgetvalue(result.get(), 0, 0));
    } catch (const ERecordStoreUnreachable& error) {
      NoteLost(error.what());
      if (waiting) return *waiting;
      throw std::runtime_error("The time of room " + roomNo + " cannot be read: " + error.what());
    }
  }
  // The later time wins: 10:00 waiting and 09:00 stored give 10:00. An unknown room or a NULL time
  // counts as 0.
  return waiting && *waiting > stored ? *waiting : stored;
}

// Returns the number of rows the server changed, 0 for an unknown room. A write kept or set aside
// returns 1, as its real count is not known.
int64_t TPostgresRecordStore::UpdateLastCheckInTime(const std::string& roomNo, double time) {
  const std::string timeText = FormatStoredDateTime(time);  // refuses a value that is no date-time first
  TOutboxEntry entry;
  entry.Record.RoomNo = roomNo;
  entry.Record.LastCheckInTime = time;
  const TDeadline serverDeadline = WriteDeadline();
  if (SendsAtOnce()) {
    if (const auto hold = LinkFor(serverDeadline); hold.owns_lock()) {
      try {
        Connect(serverDeadline);
        // The time is $1 and the room $2, the reverse of SetRoom.
        const TPostgresLink::TResult result = link_.Run(UpdateRoom, {timeText, AnsiToUtf8(roomNo)}, serverDeadline);
        return std::stoll(PQcmdTuples(result.get()));
      } catch (const ERecordStoreUnreachable& error) {
        NoteLost(error.what());
      } catch (const std::runtime_error& refused) {
        SetAside(entry, refused.what());
        return 1;
      }
    }
  }
  outbox_.Add(entry, deadline_);
  return 1;
}

void TPostgresRecordStore::AddRoom(const std::string& roomNo, double time) {
  // Called only for its exception: a value that is no date-time is refused before anything is sent
  // or kept.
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
  // Given before the first attempt, so that each later sending carries the same id.
  if (entry.Record.RecordId.empty()) entry.Record.RecordId = NewRecordId();
  for (const double time : {record.LastCheckInTime, record.CheckInTime, record.CheckOutTime, record.OpratingTime})
    FormatStoredDateTime(time);
  Write(entry);
}

// Asks the outbox alone: writes can be kept while the server is away.
void TPostgresRecordStore::CheckKeeping() { outbox_.CheckWritable(deadline_); }
