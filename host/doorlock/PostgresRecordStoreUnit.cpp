#include "doorlock/PostgresRecordStoreUnit.h"

#include <libpq-fe.h>
#include <poll.h>

#include <memory>
#include <vector>

#include "platform/CodePage.h"
#include "platform/DateTimeUnit.h"

namespace {

// Defaults that the setting may override: a server that does not answer costs an operation a
// few seconds, never a hung connection thread.
constexpr const char* ConnectTimeoutSeconds = "3";
constexpr const char* TcpUserTimeoutMilliseconds = "5000";
constexpr const char* StatementTimeoutOption = "-c statement_timeout=5000";
// A server that vanishes while a statement runs is noticed by keepalive probes within seconds.
constexpr const char* KeepalivesIdleSeconds = "5";
constexpr const char* KeepalivesIntervalSeconds = "2";
constexpr const char* KeepalivesCount = "3";

// The server prints the date-time in the stored form, whatever its DateStyle.
constexpr const char* SelectLastCheckInTime =
    "select to_char(LastCheckInTime, 'YYYY-MM-DD HH24:MI:SS.MS') from T_Room where RoomNo=$1 limit 1";
constexpr const char* UpdateRoom = "update T_Room set LastCheckInTime=$1 where RoomNo=$2";
constexpr const char* InsertRoom = "insert into T_Room(RoomNo, LastCheckInTime) values($1, $2)";
constexpr const char* InsertIssueCardRecord =
    "insert into T_IssueCardRecord(RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, CheckInTime, "
    "CheckOutTime, IsCopy, GuestName, OpratingTime) values($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)";

struct TOptionsFreer {
  void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};

}  // namespace

void CheckRecordStoreSetting(const std::string& connectionString) {
  char* error = nullptr;
  const std::unique_ptr<PQconninfoOption, TOptionsFreer> options(PQconninfoParse(connectionString.c_str(), &error));
  if (options == nullptr) {
    const std::string message = error == nullptr ? "out of memory" : error;
    PQfreemem(error);
    throw ERecordStoreSetting("RecordStore is no valid connection string: " + message);
  }
  for (const PQconninfoOption* option = options.get(); option->keyword != nullptr; ++option)
    if (std::string_view(option->keyword) == "password" && option->val != nullptr && *option->val != '\0')
      throw ERecordStoreSetting(
          "RecordStore holds a password: keep it in the password file (PGPASSFILE or ~/.pgpass) or use a "
          "client certificate");
}

namespace {

// The message of a failed call, without the "ERROR:" the server puts first.
std::runtime_error Failure(const char* message) {
  std::string_view text(message == nullptr ? "" : message);
  if (text.starts_with("ERROR:")) text.remove_prefix(6);
  while (text.starts_with(' ')) text.remove_prefix(1);
  return std::runtime_error(std::string(text));
}

}  // namespace

TPostgresRecordStore::TPostgresRecordStore(std::string connectionString, const std::atomic<bool>& stopping)
    : connectionString_(std::move(connectionString)), stopping_(stopping) {
  CheckRecordStoreSetting(connectionString_);
}

TPostgresRecordStore::~TPostgresRecordStore() { Close(); }

void TPostgresRecordStore::TResultClearer::operator()(pg_result* result) const { PQclear(result); }

void TPostgresRecordStore::Close() {
  PQfinish(connection_);
  connection_ = nullptr;
}

void TPostgresRecordStore::Open() { Connection(); }

namespace {

// Whether the server has closed an idle connection (a restart, say): its last message and then
// the end of the stream are read without waiting, so that the operation runs on a new
// connection instead of failing on the dead one.
bool ClosedByServer(pg_conn* connection) {
  for (int read = 0; read < 2; ++read)
    if (PQconsumeInput(connection) == 0) return true;
  return PQstatus(connection) != CONNECTION_OK;
}

// The server's notices (its goodbye to a dropped connection among them) are no concern of the
// program's standard error.
void IgnoreNotice(void*, const char*) {}

}  // namespace

pg_conn* TPostgresRecordStore::Connection() {
  if (connection_ != nullptr && ClosedByServer(connection_)) Close();
  if (connection_ != nullptr) return connection_;
  if (stopping_) throw std::runtime_error("The program is stopping: the record store is not connected");
  // Keywords later in the list win: the defaults come before the setting, the text encoding
  // after it, since the store sends and reads UTF-8.
  const char* const keywords[] = {"connect_timeout", "tcp_user_timeout", "keepalives_idle", "keepalives_interval",
                                  "keepalives_count", "options", "application_name", "dbname", "client_encoding",
                                  nullptr};
  const char* const values[] = {ConnectTimeoutSeconds, TcpUserTimeoutMilliseconds, KeepalivesIdleSeconds,
                                KeepalivesIntervalSeconds, KeepalivesCount, StatementTimeoutOption,
                                "ZRD700KDoorlock", connectionString_.c_str(), "UTF8", nullptr};
  pg_conn* connection = PQconnectdbParams(keywords, values, 1);
  if (connection == nullptr) throw std::runtime_error("out of memory");
  if (PQstatus(connection) != CONNECTION_OK) {
    const std::runtime_error failure = Failure(PQerrorMessage(connection));
    PQfinish(connection);
    throw failure;
  }
  PQsetNoticeProcessor(connection, IgnoreNotice, nullptr);
  connection_ = connection;
  return connection_;
}

namespace {

// How often a statement's wait for its answer looks whether the program is stopping.
constexpr int AnswerStepMilliseconds = 20;

}  // namespace

TPostgresRecordStore::TResult TPostgresRecordStore::Run(const char* sql, const std::vector<std::string>& parameters) {
  pg_conn* connection = Connection();
  std::vector<const char*> values;
  for (const std::string& parameter : parameters) values.push_back(parameter.c_str());
  if (PQsendQueryParams(connection, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr,
                        0) == 0)
    throw Failure(PQerrorMessage(connection));
  // Waits for the answer in short steps. A statement still waiting (for a lock, or for a server
  // that does not answer) when the program stops is abandoned with its connection. The server
  // may not notice at once: it completes the statement or cancels it at its statement time-out.
  while (PQisBusy(connection) != 0) {
    pollfd answer{PQsocket(connection), POLLIN, 0};
    poll(&answer, 1, AnswerStepMilliseconds);
    if (PQconsumeInput(connection) == 0) break;  // a lost connection: its error comes as the result
    if (stopping_ && PQisBusy(connection) != 0) {
      Close();
      throw std::runtime_error(
          "The program is stopping: a statement still waiting was abandoned (the server completes or cancels it "
          "within its statement time-out)");
    }
  }
  TResult result(PQgetResult(connection));
  while (PGresult* rest = PQgetResult(connection)) PQclear(rest);
  const ExecStatusType status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    // The server's own message, without the statement it quotes; the connection's when the
    // server gave none (a lost connection).
    const char* message = PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY);
    throw Failure(message != nullptr ? message : PQerrorMessage(connection));
  }
  return result;
}


double TPostgresRecordStore::GetLastCheckInTime(const std::string& roomNo) {
  const TResult result = Run(SelectLastCheckInTime, {AnsiToUtf8(roomNo)});
  if (PQntuples(result.get()) == 0 || PQgetisnull(result.get(), 0, 0)) return 0;
  return ParseStoredDateTime(PQgetvalue(result.get(), 0, 0));
}

int64_t TPostgresRecordStore::UpdateLastCheckInTime(const std::string& roomNo, double time) {
  const TResult result = Run(UpdateRoom, {FormatStoredDateTime(time), AnsiToUtf8(roomNo)});
  return std::stoll(PQcmdTuples(result.get()));
}

void TPostgresRecordStore::AddRoom(const std::string& roomNo, double time) {
  Run(InsertRoom, {AnsiToUtf8(roomNo), FormatStoredDateTime(time)});
}

void TPostgresRecordStore::AddIssueCardRecord(const TIssueCardRecord& record) {
  Run(InsertIssueCardRecord,
      {AnsiToUtf8(record.RegisterId), AnsiToUtf8(record.CardNo), AnsiToUtf8(record.RoomNo),
       std::to_string(record.CardType), FormatStoredDateTime(record.LastCheckInTime), FormatStoredDateTime(record.CheckInTime),
       FormatStoredDateTime(record.CheckOutTime), record.IsCopy ? "true" : "false", AnsiToUtf8(record.GuestName),
       FormatStoredDateTime(record.OpratingTime)});
}
