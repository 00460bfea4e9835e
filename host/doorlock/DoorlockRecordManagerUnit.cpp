#include "doorlock/DoorlockRecordManagerUnit.h"

#include <sqlite3.h>

#include <charconv>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "platform/CodePage.h"
#include "platform/DateTimeUnit.h"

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

// How date-times are stored: local time to the millisecond, readable as it stands.
constexpr std::string_view StoredDateTimeFormat = "yyyy-mm-dd hh:nn:ss.zzz";

struct TStatementCloser {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using TStatement = std::unique_ptr<sqlite3_stmt, TStatementCloser>;

// The error of the connection's last call, with the file it concerns.
std::runtime_error DatabaseError(sqlite3* connection, const std::string& fileName) {
  return std::runtime_error(std::string(sqlite3_errmsg(connection)) + " (" + fileName + ")");
}

std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The value of "Data Source" in a connection text of "Name=Value" items parted by ';', blanks
// around it dropped; empty when there is none.
std::string DataSourceOf(std::string_view connectionString) {
  while (!connectionString.empty()) {
    const auto end = connectionString.find(';');
    const std::string_view item = connectionString.substr(0, end);
    connectionString = end == std::string_view::npos ? std::string_view() : connectionString.substr(end + 1);
    const auto equals = item.find('=');
    if (equals != std::string_view::npos && TrimBlanks(item.substr(0, equals)) == "Data Source")
      return std::string(TrimBlanks(item.substr(equals + 1)));
  }
  return {};
}

bool ReadNumber(std::string_view& text, std::size_t digits, int& value) {
  if (text.size() < digits) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + digits, value);
  if (error != std::errc() || end != text.data() + digits) return false;
  text.remove_prefix(digits);
  return true;
}

bool ReadChar(std::string_view& text, char c) {
  if (!text.starts_with(c)) return false;
  text.remove_prefix(1);
  return true;
}

// A stored date-time "yyyy-mm-dd hh:nn:ss.zzz"; a time of day or its milliseconds may be left
// out by whoever wrote the row by hand. Throws std::runtime_error for any other text.
double ParseStoredDateTime(std::string_view text) {
  const std::runtime_error invalid("'" + std::string(text) + "' is not a valid date and time");
  std::string_view rest = text;
  TDateTimeParts parts;
  if (!ReadNumber(rest, 4, parts.Year) || !ReadChar(rest, '-') || !ReadNumber(rest, 2, parts.Month) ||
      !ReadChar(rest, '-') || !ReadNumber(rest, 2, parts.Day))
    throw invalid;
  parts.Hour = parts.Minute = parts.Second = parts.Millisecond = 0;
  if (ReadChar(rest, ' ')) {
    if (!ReadNumber(rest, 2, parts.Hour) || !ReadChar(rest, ':') || !ReadNumber(rest, 2, parts.Minute) ||
        !ReadChar(rest, ':') || !ReadNumber(rest, 2, parts.Second))
      throw invalid;
    if (ReadChar(rest, '.') && !ReadNumber(rest, 3, parts.Millisecond)) throw invalid;
  }
  if (!rest.empty()) throw invalid;
  try {
    return EncodeOleDateTime(parts);
  } catch (const std::out_of_range&) {
    throw invalid;
  }
}

// One line of the log in the ANSI code page, whatever breaks the message held.
std::string LogLine(std::string_view message) {
  std::string line(message);
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  return Utf8ToAnsi(line);
}

// Binds parameters by their names and runs the statement.
class TQuery {
 public:
  TQuery(sqlite3* connection, const std::string& fileName, const char* sql)
      : connection_(connection), fileName_(fileName) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection_, sql, -1, &statement, nullptr) != SQLITE_OK) {
      sqlite3_finalize(statement);
      throw DatabaseError(connection_, fileName_);
    }
    statement_.reset(statement);
  }

  // text: CP936, stored as UTF-8.
  void BindText(const char* name, const std::string& text) {
    const std::string utf8 = AnsiToUtf8(text);
    Check(sqlite3_bind_text(statement_.get(), Index(name), utf8.data(), static_cast<int>(utf8.size()),
                            SQLITE_TRANSIENT));
  }
  void BindInteger(const char* name, int32_t value) { Check(sqlite3_bind_int(statement_.get(), Index(name), value)); }
  void BindBoolean(const char* name, bool value) { BindInteger(name, value ? 1 : 0); }
  // Throws std::out_of_range for a value that is no date-time.
  void BindDateTime(const char* name, double value) {
    const std::string text = FormatDateTime(StoredDateTimeFormat, DecodeOleDateTime(value));
    Check(sqlite3_bind_text(statement_.get(), Index(name), text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
  }

  // Runs the statement to its first row; false when it gives none.
  bool Step() {
    const int result = sqlite3_step(statement_.get());
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    throw DatabaseError(connection_, fileName_);
  }

  // The column of the current row as a date-time; 0 when it is empty.
  double DateTimeColumn(int column) {
    if (sqlite3_column_type(statement_.get(), column) == SQLITE_NULL) return 0;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_.get(), column));
    const std::string_view value(text == nullptr ? "" : text,
                                 static_cast<std::size_t>(sqlite3_column_bytes(statement_.get(), column)));
    try {
      return ParseStoredDateTime(value);
    } catch (const std::runtime_error& error) {
      throw std::runtime_error(std::string(error.what()) + " (" + fileName_ + ")");
    }
  }

 private:
  int Index(const char* name) {
    const int index = sqlite3_bind_parameter_index(statement_.get(), name);
    if (index == 0) throw std::runtime_error(std::string("no parameter ") + name + " (" + fileName_ + ")");
    return index;
  }
  void Check(int result) {
    if (result != SQLITE_OK) throw DatabaseError(connection_, fileName_);
  }

  sqlite3* connection_;
  const std::string& fileName_;
  TStatement statement_;
};

}  // namespace

TDoorlockRecordManager::TDoorlockRecordManager(TLogFile& logFile) : logFile_(logFile) {}

TDoorlockRecordManager::~TDoorlockRecordManager() { sqlite3_close_v2(connection_); }

template <typename TWork>
void TDoorlockRecordManager::Trapped(TWork work) {
  try {
    work();
  } catch (const std::exception& error) {
    logFile_.WriteLog(LogLine(error.what()));
  }
}

void TDoorlockRecordManager::Connect(const std::string& programFolder) {
  const std::lock_guard hold(lock_);
  Trapped([&] {
    databasePath_ = programFolder + "Client.mdb";
    connectionString_ = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + databasePath_ +
                        " ;Persist Security Info=False;Jet OLEDB:Database Password=";
    Connection();
  });
}

sqlite3* TDoorlockRecordManager::Connection() {
  if (connection_ != nullptr) return connection_;
  const std::string fileName = DataSourceOf(connectionString_);
  // SQLite would take an empty name for a temporary database of its own.
  if (fileName.empty()) throw std::runtime_error("No database file is set");
  sqlite3* connection = nullptr;
  // Read-write without CREATE: a missing file is an error, never a new empty database.
  if (sqlite3_open_v2(fileName.c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    const std::runtime_error failure = connection == nullptr
                                           ? std::runtime_error("out of memory (" + fileName + ")")
                                           : DatabaseError(connection, fileName);
    sqlite3_close_v2(connection);
    throw failure;
  }
  // Opening reads nothing; these are the first reads, so a file that is no database fails here.
  // WAL lets other programs read while the store writes; FULL makes every commit durable.
  if (sqlite3_busy_timeout(connection, BusyTimeoutMilliseconds) != SQLITE_OK ||
      sqlite3_exec(connection, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) !=
          SQLITE_OK) {
    const std::runtime_error failure = DatabaseError(connection, fileName);
    sqlite3_close_v2(connection);
    throw failure;
  }
  connection_ = connection;
  return connection_;
}

double TDoorlockRecordManager::GetLastCheckInTime(const std::string& roomNo) {
  const std::lock_guard hold(lock_);
  double lastCheckInTime = 0;
  Trapped([&] {
    TQuery query(Connection(), databasePath_, SelectLastCheckInTime);
    query.BindText(":RoomNo", roomNo);
    if (query.Step()) lastCheckInTime = query.DateTimeColumn(0);
  });
  return lastCheckInTime;
}

void TDoorlockRecordManager::UpdateLastCheckInTime(const std::string& roomNo, double time) {
  const std::lock_guard hold(lock_);
  Trapped([&] {
    sqlite3* connection = Connection();
    TQuery query(connection, databasePath_, UpdateRoom);
    query.BindDateTime(":LastCheckInTime", time);
    query.BindText(":RoomNo", roomNo);
    query.Step();
    if (sqlite3_changes(connection) == 0) AddRoomLocked(roomNo, time);
  });
}

void TDoorlockRecordManager::AddRoom(const std::string& roomNo, double time) {
  const std::lock_guard hold(lock_);
  Trapped([&] { AddRoomLocked(roomNo, time); });
}

void TDoorlockRecordManager::AddRoomLocked(const std::string& roomNo, double time) {
  static const std::string newRoom = Utf8ToAnsi(u8"新建房间");
  TQuery query(Connection(), databasePath_, InsertRoom);
  query.BindText(":RoomNo", roomNo);
  query.BindDateTime(":LastCheckInTime", time);
  query.Step();
  logFile_.WriteLog(newRoom + roomNo);
}

void TDoorlockRecordManager::AddIssueCardRecord(const std::string& registerId, const std::string& cardNo,
                                                const std::string& roomNo, int32_t cardType,
                                                double lastCheckInTime, double checkInTime, double checkOutTime,
                                                bool isCopy, const std::string& guestName, double opratingTime) {
  const std::lock_guard hold(lock_);
  Trapped([&] {
    TQuery query(Connection(), databasePath_, InsertIssueCardRecord);
    query.BindText(":RegisterId", registerId);
    query.BindText(":CardNo", cardNo);
    query.BindText(":RoomNo", roomNo);
    query.BindInteger(":CardType", cardType);
    query.BindDateTime(":LastCheckInTime", lastCheckInTime);
    query.BindDateTime(":CheckInTime", checkInTime);
    query.BindDateTime(":CheckOutTime", checkOutTime);
    query.BindBoolean(":IsCopy", isCopy);
    query.BindText(":GuestName", guestName);
    query.BindDateTime(":OpratingTime", opratingTime);
    query.Step();
  });
}
