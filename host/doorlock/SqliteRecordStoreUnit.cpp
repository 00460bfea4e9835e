#include "doorlock/SqliteRecordStoreUnit.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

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

int TSqliteRecordStore::WaitWhileBusy(void* store, int attempt) {
  if (static_cast<TSqliteRecordStore*>(store)->stopping_) return 0;
  if (attempt * BusyStepMilliseconds >= BusyTimeoutMilliseconds) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(BusyStepMilliseconds));
  return 1;
}

std::optional<TSqliteRecordStore::TFileIdentity> TSqliteRecordStore::IdentityOf(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return TFileIdentity{status.st_dev, status.st_ino, status.st_size,
                       int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec};
}

void TSqliteRecordStore::NoteFile() {
  if (connection_ == nullptr) return;
  // Gone already: the next operation lets go of it.
  if (const std::optional<TFileIdentity> identity = IdentityOf(databasePath_)) openedFile_ = *identity;
}

void TSqliteRecordStore::DropReplacedFile() {
  if (connection_ == nullptr) return;
  if (IdentityOf(databasePath_) == openedFile_) return;
  // The log's pages belong to the file that was there: written into the file now at the path
  // they would overwrite it, and left beside it they would be read as its own.
  sqlite3_db_config(connection_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_close_v2(connection_);
  connection_ = nullptr;
  for (const char* suffix : {"-wal", "-shm"}) unlink((databasePath_ + suffix).c_str());
}

sqlite3* TSqliteRecordStore::Connection() {
  DropReplacedFile();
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
  if (sqlite3_busy_handler(connection, WaitWhileBusy, this) != SQLITE_OK ||
      sqlite3_exec(connection, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) !=
          SQLITE_OK) {
    const std::runtime_error failure = SqliteError(connection, databasePath_);
    sqlite3_close_v2(connection);
    throw failure;
  }
  connection_ = connection;
  NoteFile();
  return connection_;
}

// Notes the file as the operation leaves it, however the operation ends.
class TSqliteRecordStore::TNoteFileAfter {
 public:
  explicit TNoteFileAfter(TSqliteRecordStore& store) : store_(store) {}
  ~TNoteFileAfter() { store_.NoteFile(); }
  TNoteFileAfter(const TNoteFileAfter&) = delete;
  TNoteFileAfter& operator=(const TNoteFileAfter&) = delete;

 private:
  TSqliteRecordStore& store_;
};

double TSqliteRecordStore::GetLastCheckInTime(const std::string& roomNo) {
  const TNoteFileAfter note(*this);
  TSqliteStatement query(Connection(), databasePath_, SelectLastCheckInTime);
  query.BindText(":RoomNo", roomNo);
  return query.Step() ? query.DateTimeColumn(0) : 0;
}

int64_t TSqliteRecordStore::UpdateLastCheckInTime(const std::string& roomNo, double time) {
  const TNoteFileAfter note(*this);
  sqlite3* connection = Connection();
  TSqliteStatement query(connection, databasePath_, UpdateRoom);
  query.BindDateTime(":LastCheckInTime", time);
  query.BindText(":RoomNo", roomNo);
  query.Step();
  return sqlite3_changes64(connection);
}

void TSqliteRecordStore::AddRoom(const std::string& roomNo, double time) {
  const TNoteFileAfter note(*this);
  TSqliteStatement query(Connection(), databasePath_, InsertRoom);
  query.BindText(":RoomNo", roomNo);
  query.BindDateTime(":LastCheckInTime", time);
  query.Step();
}

void TSqliteRecordStore::AddIssueCardRecord(const TIssueCardRecord& record) {
  const TNoteFileAfter note(*this);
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
