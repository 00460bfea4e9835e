#include "doorlock/RecordOutboxUnit.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string_view>
#include <thread>

#include "doorlock/IssueCardRecordColumnsUnit.h"
#include "doorlock/SqliteStatementUnit.h"

namespace {

// Times are kept as the program's own numbers, so that an entry is sent exactly as it was made.
constexpr const char* Columns =
    "Id integer primary key autoincrement, Kind integer not null, RecordId text, RegisterId text, CardNo text, "
    "RoomNo text, CardType integer, LastCheckInTime real, CheckInTime real, CheckOutTime real, IsCopy integer, "
    "GuestName text, OpratingTime real, SetAside integer not null default 0, Reason text";
// What pragma table_info gives for those columns: name and type of each.
// What pragma table_info gives for those columns: name and type of each.
constexpr const char* ColumnTypes =
    "Id INTEGER,Kind INTEGER,RecordId TEXT,RegisterId TEXT,CardNo TEXT,RoomNo TEXT,CardType INTEGER,"
    "LastCheckInTime REAL,CheckInTime REAL,CheckOutTime REAL,IsCopy INTEGER,GuestName TEXT,OpratingTime REAL,"
    "SetAside INTEGER,Reason TEXT";
// In WAL mode, FULL syncs the log at each commit; the weaker NORMAL could lose the last entries in
// a power cut.
constexpr const char* Settings = "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL";
constexpr const char* SelectTables = "select name from sqlite_master where type='table' order by name";
constexpr const char* SelectColumns = "select name, type from pragma_table_info('Outbox') order by cid";
// ReadEntry reads by position, so the three selects must keep the same column order: Id to Reason
// are 0 to 4, and the record's own columns start at 5.
constexpr const char* SelectWaiting =
    "select Id, Kind, RecordId, SetAside, Reason, RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, CheckInTime, "
    "CheckOutTime, IsCopy, GuestName, OpratingTime from Outbox where SetAside=0 order by Id";
constexpr const char* SelectOldest =
    "select Id, Kind, RecordId, SetAside, Reason, RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, CheckInTime, "
    "CheckOutTime, IsCopy, GuestName, OpratingTime from Outbox where SetAside=0 order by Id limit 1";
constexpr const char* SelectAll =
    "select Id, Kind, RecordId, SetAside, Reason, RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, CheckInTime, "
    "CheckOutTime, IsCopy, GuestName, OpratingTime from Outbox order by Id";
constexpr const char* CountWaiting = "select count(*) from Outbox where SetAside=0";
// Kind=1 is TKind::RoomTime, so renumbering the enum would break this query and the rows already
// on disk. max over no rows still returns one row, holding NULL.
constexpr const char* SelectLatestRoomTime =
    "select max(LastCheckInTime) from Outbox where SetAside=0 and Kind=1 and RoomNo=:RoomNo";
constexpr const char* DeleteEntry = "delete from Outbox where Id=:Id";
constexpr const char* SetEntryAside = "update Outbox set SetAside=1, Reason=:Reason where Id=:Id";

std::string InsertEntry() {
  return "insert into Outbox(Kind, RecordId, SetAside, Reason, " + IssueCardRecordColumnList() +
         ") values(:Kind, :RecordId, :SetAside, :Reason, " + IssueCardRecordNamedParameters() + ")";
}

TRecordOutbox::TStoredEntry ReadEntry(TSqliteStatement& select) {
  TRecordOutbox::TStoredEntry stored;
  stored.Entry.Id = select.Int64Column(0);
  stored.Entry.Kind = static_cast<TOutboxEntry::TKind>(select.Int64Column(1));
  stored.SetAside = select.Int64Column(3) != 0;
  stored.Reason = select.TextColumn(4);
  stored.Entry.Record = ReadIssueCardRecord(select, 5, TTimeForm::Number);
  stored.Entry.Record.RecordId = select.TextColumn(2);
  return stored;
}

void Insert(sqlite3* connection, const TOutboxEntry& entry, bool setAside, const std::string& reason) {
  TSqliteStatement insert(connection, InsertEntry().c_str());
  insert.BindInteger(":Kind", static_cast<int32_t>(entry.Kind));
  insert.BindText(":RecordId", entry.Record.RecordId);
  insert.BindBoolean(":SetAside", setAside);
  insert.BindText(":Reason", reason);
  BindIssueCardRecord(insert, entry.Record, TTimeForm::Number);
  insert.Step();
}

void Execute(sqlite3* connection, const char* sql) {
  if (sqlite3_exec(connection, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw SqliteError(connection);
}

// Why the opened file is not an outbox of ours; empty when it is one, or empty and new.
std::string NotOurOutbox(sqlite3* connection) {
  std::vector<std::string> tables;
  TSqliteStatement selectTables(connection, SelectTables);
  while (selectTables.Step()) tables.push_back(selectTables.TextColumn(0));
  // A file just made has no tables yet and passes; OpenChecked then creates Outbox in it.
  if (tables.empty()) return {};
  std::string columns;
  TSqliteStatement selectColumns(connection, SelectColumns);
  while (selectColumns.Step())
    columns += (columns.empty() ? "" : ",") + selectColumns.TextColumn(0) + " " + selectColumns.TextColumn(1);
  // sqlite_sequence is SQLite's own table, there because Id is autoincrement.
  for (const std::string& table : tables)
    if (table != "Outbox" && table != "sqlite_sequence") return "it holds a table " + table;
  if (columns != ColumnTypes) return "its Outbox table is not the program's";
  return {};
}

// Whether the file already holds an entry like this one (it was carried there before).
constexpr const char* CountSameEntries =
    "select count(*) from Outbox where Kind=:Kind and RecordId=:RecordId and RoomNo=:RoomNo and "
    "LastCheckInTime=:LastCheckInTime";

bool Holds(sqlite3* connection, const TOutboxEntry& entry) {
  TSqliteStatement count(connection, CountSameEntries);
  count.BindInteger(":Kind", static_cast<int32_t>(entry.Kind));
  count.BindText(":RecordId", entry.Record.RecordId);
  count.BindText(":RoomNo", entry.Record.RoomNo);
  count.BindReal(":LastCheckInTime", entry.Record.LastCheckInTime);
  count.Step();
  return count.Int64Column(0) > 0;
}

std::vector<TRecordOutbox::TStoredEntry> AllEntries(sqlite3* connection) {
  std::vector<TRecordOutbox::TStoredEntry> entries;
  TSqliteStatement select(connection, SelectAll);
  while (select.Step()) entries.push_back(ReadEntry(select));
  return entries;
}

int64_t PragmaValue(sqlite3* connection, const char* pragma) {
  TSqliteStatement select(connection, pragma);
  select.Step();
  return select.Int64Column(0);
}

// The header fields of a SQLite file that the outbox writes, read from the file itself rather
// than through a connection (whose pages may come from its log or its cache).
struct THeader {
  uint32_t Generation = 0;  // user_version
  uint32_t Mark = 0;        // application_id
};

std::optional<THeader> ReadHeader(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  char bytes[100];
  if (!file.read(bytes, sizeof bytes)) return std::nullopt;
  if (std::string_view(bytes, 16) != std::string_view("SQLite format 3\0", 16)) return std::nullopt;
  const auto at = [&bytes](int offset) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return value;
  };
  return THeader{at(60), at(68)};
}

uint32_t NewMark() {
  static std::random_device source;
  uint32_t mark = 0;
  while (mark == 0) mark = static_cast<uint32_t>(source());
  return mark;
}

// The path as a SQLite URI, every byte that could be read as part of the URI's syntax escaped.
std::string FileUri(const std::string& path) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string uri = path.size() > 1 && path[1] == ':' ? "file:///" : "file:";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\')
      uri += '/';
    else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
             std::string_view("/-._~:").find(c) != std::string_view::npos)
      uri += c;
    else
      uri += {'%', Hex[byte >> 4], Hex[byte & 15]};
  }
  return uri;
}

// Why the file at the path, read without changing anything in it or beside it (immutable: no
// lock, no log), is not an outbox of ours; empty when it is one, or empty.
std::string NotOurFile(const std::string& path) {
  try {
    const TSqliteConnection connection =
        OpenSqlite(FileUri(path) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    return NotOurOutbox(connection.get());
  } catch (const std::runtime_error& error) {
    return error.what();
  }
}

}  // namespace

TRecordOutbox::TRecordOutbox(std::string path, TNote note) : path_(std::move(path)), note_(std::move(note)) {}

namespace {

// A second program reading or briefly writing the file makes a call wait, not fail.
constexpr int BusyTimeoutMilliseconds = 5000;
constexpr int BusyStepMilliseconds = 10;

}  // namespace

std::unique_lock<TTimedLock> TRecordOutbox::Hold(TDeadline deadline) {
  std::unique_lock<TTimedLock> hold(lock_, std::try_to_lock);
  if (!hold.owns_lock()) {
    if (deadline == NoDeadline)
      hold.lock();
    else if (!hold.try_lock_until(deadline))
      throw ERequestOverdue("the outbox " + path_ + ", busy with another caller");
  }
  busyDeadline_ = deadline;
  return hold;
}

int TRecordOutbox::WaitWhileBusy(void* outbox, int attempt) {
  if (attempt * BusyStepMilliseconds >= BusyTimeoutMilliseconds) return 0;
  if (std::chrono::steady_clock::now() >= static_cast<TRecordOutbox*>(outbox)->busyDeadline_) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(BusyStepMilliseconds));
  return 1;
}

void TRecordOutbox::Open(TDeadline deadline) {
  const auto hold = Hold(deadline);
  Connection();
}

void TRecordOutbox::CheckWritable(TDeadline deadline) {
  const auto hold = Hold(deadline);
  sqlite3* connection = Connection();
  Execute(connection, "begin immediate");
  sqlite3_exec(connection, "rollback", nullptr, nullptr, nullptr);
}

TSqliteConnection TRecordOutbox::OpenChecked() {
  const auto refuse = [this](const std::string& why) -> ERecordOutboxRefused {
    return ERecordOutboxRefused("The outbox " + path_ + " was not made by this program and is not used: " + why +
                                " (move it away; the program makes a new one)");
  };
  const bool made = MakeOwnerOnlyFile(path_);
  // What the file holds is looked at first: a file that is not ours is left as it was found.
  std::error_code unknown;
  if (!made && std::filesystem::is_regular_file(std::filesystem::symlink_status(path_, unknown)))
    if (const std::string why = NotOurFile(path_); !why.empty()) throw refuse(why);
#ifdef _WIN32
  // SQLite gives the side files it makes the folder's inherited access list (on POSIX the
  // database's mode): they are made here for the owner alone first, and kept at close (below).
  for (const char* suffix : {"-wal", "-shm"}) MakeOwnerOnlyFile(path_ + suffix);
#endif
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    if (NarrowOwnFileToOwner(path_ + suffix) && note_)
      note_("The outbox's file " + path_ + suffix + " could be read by others: now its owner's alone");
    if (const std::string why = NotOwnerOnlyFile(path_ + suffix); !why.empty()) throw refuse(why);
  }
  TSqliteConnection connection;
  try {
    connection = OpenSqlite(path_, SQLITE_OPEN_READWRITE);
  } catch (const std::runtime_error& error) {
    throw std::runtime_error(path_ + ": " + error.what());
  }
  sqlite3* raw = connection.get();
  // SQLite falls back to reading a file it may not write (an immutable one, say).
  if (sqlite3_db_readonly(raw, "main") == 1) throw std::runtime_error(path_ + ": the file cannot be written");
  try {
    if (sqlite3_busy_handler(raw, WaitWhileBusy, this) != SQLITE_OK) throw SqliteError(raw);
#ifdef _WIN32
    int persistent = 1;
    if (sqlite3_file_control(raw, "main", SQLITE_FCNTL_PERSIST_WAL, &persistent) != SQLITE_OK) throw SqliteError(raw);
#endif
    // The first read: a file that is no database fails here.
    if (const std::string why = NotOurOutbox(raw); !why.empty()) throw refuse(why);
    Execute(raw, Settings);
    Execute(raw, (std::string("create table if not exists Outbox(") + Columns + ")").c_str());
  } catch (const ERecordOutboxRefused&) {
    throw;
  } catch (const std::runtime_error& error) {
    if (made) throw std::runtime_error(path_ + ": " + error.what());
    throw refuse(error.what());
  }
  TakeOver(raw);
  openedFile_ = FileIdentityOf(path_).value_or(TFileIdentity{});
  return connection;
}

template <typename TChange>
void TRecordOutbox::Write(sqlite3* connection, TChange change) {
  Execute(connection, "begin immediate");
  try {
    change(connection);
    Execute(connection, ("PRAGMA user_version=" + std::to_string(static_cast<int32_t>(generation_ + 1))).c_str());
    Execute(connection, "commit");
  } catch (...) {
    sqlite3_exec(connection, "rollback", nullptr, nullptr, nullptr);
    throw;
  }
  ++generation_;
  // The file itself then holds the header just written, unless a reader keeps the log's pages.
  int frames = 0;
  int copied = 0;
  if (sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied) == SQLITE_OK &&
      frames == copied)
    checkpointed_ = generation_;
}

void TRecordOutbox::TakeOver(sqlite3* opened) {
  held_ = AllEntries(opened);
  mark_ = static_cast<uint32_t>(PragmaValue(opened, "PRAGMA application_id"));
  generation_ = static_cast<uint32_t>(PragmaValue(opened, "PRAGMA user_version"));
  checkpointed_ = 0;
  const bool marked = mark_ != 0;
  if (!marked) mark_ = NewMark();
  Write(opened, [&](sqlite3* connection) {
    if (!marked)
      Execute(connection, ("PRAGMA application_id=" + std::to_string(static_cast<int32_t>(mark_))).c_str());
  });
}

bool TRecordOutbox::HoldsWhatWasWritten() const {
  const std::optional<THeader> header = ReadHeader(path_);
  return header && header->Mark == mark_ && header->Generation >= checkpointed_ && header->Generation <= generation_;
}

sqlite3* TRecordOutbox::Connection() {
  if (connection_ != nullptr && FileIdentityOf(path_) == openedFile_) {
    if (HoldsWhatWasWritten()) return connection_.get();
    // The same file with other contents (a copy put over it): the entries are those the
    // program holds. The log beside the path holds pages of what was there: it is never
    // written into these contents, nor read with them.
    carried_ = held_;
    sqlite3_db_config(connection_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    connection_.reset();
    for (const char* suffix : {"-wal", "-shm"}) std::remove((path_ + suffix).c_str());
    return CarryInto(OpenChecked(), "was overwritten in place while in use");
  }
  if (connection_ == nullptr && carried_.empty()) {
    connection_ = OpenChecked();
    return connection_.get();
  }
  if (connection_ == nullptr) return CarryInto(OpenChecked(), "was removed or replaced while in use");
  // The file that was opened has been removed or replaced: what it holds is read through the
  // connection still open on it, its log written into it and emptied (the log beside the path
  // must not be read as the new file's), and carried into the file now at the path. Until that
  // file takes them, they stay here.
  {
    TSqliteStatement select(connection_.get(), SelectAll);
    while (select.Step()) carried_.push_back(ReadEntry(select));
  }
  if (sqlite3_wal_checkpoint_v2(connection_.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) !=
      SQLITE_OK)
    throw SqliteError(connection_.get());
  connection_.reset();
  return CarryInto(OpenChecked(), "was removed or replaced while in use");
}

sqlite3* TRecordOutbox::CarryInto(TSqliteConnection opened, const std::string& how) {
  Write(opened.get(), [this](sqlite3* connection) {
    for (const TRecordOutbox::TStoredEntry& stored : carried_)
      if (!Holds(connection, stored.Entry)) Insert(connection, stored.Entry, stored.SetAside, stored.Reason);
  });
  held_ = AllEntries(opened.get());
  connection_ = std::move(opened);
  if (note_)
    note_("The outbox " + path_ + " " + how + ": its " + std::to_string(carried_.size()) +
          " entries were carried into the file now at that path");
  carried_.clear();
  return connection_.get();
}

void TRecordOutbox::Add(const TOutboxEntry& entry, TDeadline deadline) {
  const auto hold = Hold(deadline);
  Keep(entry, false, {});
}

void TRecordOutbox::AddSetAside(const TOutboxEntry& entry, const std::string& reason, TDeadline deadline) {
  const auto hold = Hold(deadline);
  Keep(entry, true, reason);
}

void TRecordOutbox::Keep(const TOutboxEntry& entry, bool setAside, const std::string& reason) {
  Write(Connection(), [&](sqlite3* connection) { Insert(connection, entry, setAside, reason); });
  TStoredEntry stored{entry, setAside, reason};
  stored.Entry.Id = sqlite3_last_insert_rowid(connection_.get());
  held_.push_back(stored);
}

std::optional<TOutboxEntry> TRecordOutbox::Oldest() {
  const auto hold = Hold(NoDeadline);
  TSqliteStatement select(Connection(), SelectOldest);
  if (!select.Step()) return std::nullopt;
  return ReadEntry(select).Entry;
}

std::vector<TOutboxEntry> TRecordOutbox::Waiting() {
  const auto hold = Hold(NoDeadline);
  TSqliteStatement select(Connection(), SelectWaiting);
  std::vector<TOutboxEntry> entries;
  while (select.Step()) entries.push_back(ReadEntry(select).Entry);
  return entries;
}

int64_t TRecordOutbox::WaitingCount(TDeadline deadline) {
  const auto hold = Hold(deadline);
  TSqliteStatement count(Connection(), CountWaiting);
  count.Step();
  return count.Int64Column(0);
}

std::optional<double> TRecordOutbox::LatestRoomTime(const std::string& roomNo, TDeadline deadline) {
  const auto hold = Hold(deadline);
  TSqliteStatement select(Connection(), SelectLatestRoomTime);
  select.BindText(":RoomNo", roomNo);
  if (!select.Step() || select.IsNull(0)) return std::nullopt;
  return select.RealColumn(0);
}

void TRecordOutbox::Remove(int64_t id) {
  const auto hold = Hold(NoDeadline);
  Write(Connection(), [id](sqlite3* connection) {
    TSqliteStatement remove(connection, DeleteEntry);
    remove.BindInt64(":Id", id);
    remove.Step();
  });
  std::erase_if(held_, [id](const TStoredEntry& stored) { return stored.Entry.Id == id; });
}

void TRecordOutbox::SetAside(int64_t id, const std::string& reason) {
  const auto hold = Hold(NoDeadline);
  Write(Connection(), [&](sqlite3* connection) {
    TSqliteStatement update(connection, SetEntryAside);
    update.BindText(":Reason", reason);
    update.BindInt64(":Id", id);
    update.Step();
  });
  for (TStoredEntry& stored : held_)
    if (stored.Entry.Id == id) {
      stored.SetAside = true;
      stored.Reason = reason;
    }
}
