#include "doorlock/PostgresLinkUnit.h"

#include <libpq-fe.h>

#include <algorithm>
#include <filesystem>

#include "common/AsciiCase.h"
#include "doorlock/PostgresServiceFiles.h"
#include "frame/TextUnit.h"
#include "platform/HostLookup.h"
#include "platform/IniFile.h"
#include "platform/SocketWait.h"

namespace {

using TClock = std::chrono::steady_clock;

// Defaults that the setting may override; the waits themselves are bounded by the program.
constexpr const char* ConnectTimeoutSeconds = "3";
constexpr const char* TcpUserTimeoutMilliseconds = "5000";
// A server that vanishes while a statement runs is noticed by keepalive probes within seconds.
constexpr const char* KeepalivesIdleSeconds = "5";
constexpr const char* KeepalivesIntervalSeconds = "2";
constexpr const char* KeepalivesCount = "3";
// The server gives up on a statement a little after the program has, so that a statement the
// program abandoned does not run on for long.
constexpr const char* StatementTimeoutOption = "-c statement_timeout=5000";
// How often a wait looks whether the program is stopping.
constexpr int StepMilliseconds = 20;

struct TOptionsFreer {
  void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};
using TOptions = std::unique_ptr<PQconninfoOption, TOptionsFreer>;

TOptions ParseSetting(const std::string& connectionString) {
  char* error = nullptr;
  TOptions options(PQconninfoParse(connectionString.c_str(), &error));
  if (options == nullptr) {
    const std::string message = error == nullptr ? "out of memory" : error;
    PQfreemem(error);
    throw ERecordStoreSetting("RecordStore is no valid connection string: " + TrimText(message));
  }
  return options;
}

// The setting's value of a keyword; empty when it has none.
std::string OptionValue(const TOptions& options, std::string_view keyword) {
  for (const PQconninfoOption* option = options.get(); option->keyword != nullptr; ++option)
    if (keyword == option->keyword && option->val != nullptr) return option->val;
  return {};
}

bool MentionsPassword(std::string_view text) {
  return AsciiLowerCase(std::string(text)).find("password") != std::string::npos;
}

[[noreturn]] void RefusePassword() {
  throw ERecordStoreSetting(
      "RecordStore holds a password: keep it in the password file (PGPASSFILE or ~/.pgpass) or use a "
      "client certificate");
}

// The setting's host name looked up within the connect deadline (libpq would look it up itself
// without one), as the host and hostaddr lists that make libpq try each address in turn with
// the name kept for TLS; nothing where there is nothing to look up: no host, an address, a
// socket folder, a list of hosts, or a hostaddr of the setting's own. Throws EHostLookup.
std::optional<std::pair<std::string, std::string>> LookedUpHost(const TOptions& setting,
                                                                std::chrono::steady_clock::time_point deadline) {
  const std::string host = OptionValue(setting, "host");
  if (host.empty() || !OptionValue(setting, "hostaddr").empty() || host.find_first_of(",/@") != std::string::npos ||
      IsNumericAddress(host))
    return std::nullopt;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  const std::optional<std::vector<std::string>> addresses = LookUpHost(host, left);
  if (!addresses)
    throw EHostLookup("The record store did not answer within " +
                      std::to_string(TPostgresLink::ConnectDeadline.count() / 1000) + " s: the lookup of " + host +
                      " did not end");
  std::pair<std::string, std::string> lists;
  for (const std::string& address : *addresses) {
    lists.first += (lists.first.empty() ? "" : ",") + host;
    lists.second += (lists.second.empty() ? "" : ",") + address;
  }
  return lists;
}

}  // namespace

void CheckRecordStoreSetting(const std::string& connectionString) {
  const TOptions options = ParseSetting(connectionString);
  for (const PQconninfoOption* option = options.get(); option->keyword != nullptr; ++option) {
    if (option->val == nullptr || *option->val == '\0') continue;
    if (std::string_view(option->keyword) == "password" || MentionsPassword(option->val)) RefusePassword();
  }
  const std::string service = OptionValue(options, "service");
  if (service.empty()) return;
  for (const std::filesystem::path& file : PostgresServiceFiles()) {
    const TIniFile serviceFile(file.string());
    if (!serviceFile.ReadString(service, "password", "").empty()) RefusePassword();
  }
}

std::string DescribeRecordStore(const std::string& connectionString) {
  const TOptions options = ParseSetting(connectionString);
  std::string description;
  for (const char* keyword : {"host", "port", "dbname", "user"}) {
    const std::string value = OptionValue(options, keyword);
    if (value.empty()) continue;
    if (!description.empty()) description += ' ';
    description += std::string(keyword) + "=" + value;
  }
  return description.empty() ? "the server's defaults" : description;
}

void TPostgresLink::TResultClearer::operator()(pg_result* result) const { PQclear(result); }

TPostgresLink::TPostgresLink(std::string connectionString, const std::atomic<bool>& stopping)
    : connectionString_(std::move(connectionString)), stopping_(stopping) {
  CheckRecordStoreSetting(connectionString_);
}

TPostgresLink::~TPostgresLink() { Close(); }

void TPostgresLink::Close() {
  PQfinish(connection_);
  connection_ = nullptr;
}

void TPostgresLink::Lost(const std::string& message) {
  Close();
  retryAfter_ = TClock::now() + RetryPause;
  throw ERecordStoreUnreachable(TrimText(message));
}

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

// Waits until the socket is ready for what libpq asked, at most one step.
void AwaitSocket(pg_conn* connection, TSocketEvent event, TClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
  WaitForSocket(PQsocket(connection), event, std::chrono::milliseconds(std::clamp<long long>(left, 0, StepMilliseconds)));
}

bool Ready(pg_conn* connection, TSocketEvent event) {
  return WaitForSocket(PQsocket(connection), event, std::chrono::milliseconds(0));
}

}  // namespace

namespace {

// What a wait that ran out says: its own limit, or the request's deadline when that came first.
std::string NotAnswered(std::chrono::milliseconds limit, TDeadline requestDeadline) {
  if (requestDeadline < TClock::now() + limit) return "The record store did not answer in time for the request";
  return "The record store did not answer within " + std::to_string(limit.count() / 1000) + " s";
}

}  // namespace

bool TPostgresLink::Connect(TDeadline requestDeadline) {
  if (connection_ != nullptr && ClosedByServer(connection_)) Close();
  if (connection_ != nullptr) return false;
  if (stopping_) throw ERecordStoreUnreachable("The program is stopping: the record store is not connected");
  if (TClock::now() < retryAfter_) throw ERecordStoreUnreachable("The record store did not answer a moment ago");

  // Keywords later in the list win: the defaults come before the setting; after it the
  // statement time-out with the setting's own options, and the text encoding, since the store
  // sends and reads UTF-8.
  const std::string late = NotAnswered(ConnectDeadline, requestDeadline);
  const TClock::time_point deadline = EarlierOf(requestDeadline, ConnectDeadline);
  const TOptions setting = ParseSetting(connectionString_);
  const std::string userOptions = OptionValue(setting, "options");
  const std::string options = userOptions.empty() ? StatementTimeoutOption : StatementTimeoutOption + (" " + userOptions);
  std::optional<std::pair<std::string, std::string>> lookedUp;
  try {
    lookedUp = LookedUpHost(setting, deadline);
  } catch (const EHostLookup& error) {
    Lost(error.what());
  }
  std::vector<const char*> keywords = {"connect_timeout", "tcp_user_timeout", "keepalives_idle", "keepalives_interval",
                                       "keepalives_count", "application_name", "dbname", "options", "client_encoding"};
  std::vector<const char*> values = {ConnectTimeoutSeconds, TcpUserTimeoutMilliseconds, KeepalivesIdleSeconds,
                                     KeepalivesIntervalSeconds, KeepalivesCount, "ZRD700KDoorlock",
                                     connectionString_.c_str(), options.c_str(), "UTF8"};
  if (lookedUp) {
    keywords.insert(keywords.end(), {"host", "hostaddr"});
    values.insert(values.end(), {lookedUp->first.c_str(), lookedUp->second.c_str()});
  }
  keywords.push_back(nullptr);
  values.push_back(nullptr);
  connection_ = PQconnectStartParams(keywords.data(), values.data(), 1);
  if (connection_ == nullptr) Lost("out of memory");
  PostgresPollingStatusType status = PGRES_POLLING_WRITING;
  while (PQstatus(connection_) != CONNECTION_BAD && status != PGRES_POLLING_OK && status != PGRES_POLLING_FAILED) {
    const TSocketEvent event = status == PGRES_POLLING_READING ? TSocketEvent::Readable : TSocketEvent::Writable;
    AwaitSocket(connection_, event, deadline);
    if (stopping_) Lost("The program is stopping: the record store is not connected");
    if (Ready(connection_, event)) {
      status = PQconnectPoll(connection_);
    } else if (TClock::now() >= deadline) {
      Lost(late);
    }
  }
  if (PQstatus(connection_) != CONNECTION_OK) Lost(PQerrorMessage(connection_));
  PQsetNoticeProcessor(connection_, IgnoreNotice, nullptr);
  return true;
}

namespace {

// Failures that a later try may mend: the connection, the server shutting down or short of
// resources, a statement cancelled at its time-out, a conflict with another desk's transaction.
bool Passing(std::string_view sqlState) {
  return sqlState.starts_with("08") || sqlState.starts_with("53") || sqlState.starts_with("57") ||
         sqlState == "40001" || sqlState == "40P01";
}

}  // namespace

void TPostgresLink::AwaitReply(TClock::time_point deadline, const std::string& late) {
  while (PQisBusy(connection_) != 0) {
    AwaitSocket(connection_, TSocketEvent::Readable, deadline);
    if (PQconsumeInput(connection_) == 0) return;  // a lost connection: its error comes as the result
    if (PQisBusy(connection_) == 0) return;
    if (stopping_) Lost("The program is stopping: a statement still waiting was abandoned");
    if (TClock::now() >= deadline) Lost(late);
  }
}

TPostgresLink::TResult TPostgresLink::Run(const char* sql, const std::vector<std::optional<std::string>>& parameters,
                                          TDeadline requestDeadline) {
  Connect(requestDeadline);
  std::vector<const char*> values;
  for (const std::optional<std::string>& parameter : parameters)
    values.push_back(parameter ? parameter->c_str() : nullptr);
  if (PQsendQueryParams(connection_, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr,
                        0) == 0)
    Lost(PQerrorMessage(connection_));
  // A statement given up is abandoned with its connection. The server may still complete it:
  // the callers send writes whose late completion does no harm, and send them again.
  const std::string late = NotAnswered(StatementDeadline, requestDeadline);
  const TClock::time_point deadline = EarlierOf(requestDeadline, StatementDeadline);
  AwaitReply(deadline, late);
  TResult result(PQgetResult(connection_));
  // The rest of the reply (the server's ReadyForQuery after the result) under the same deadline:
  // a server that holds it would keep PQgetResult waiting without end.
  for (;;) {
    AwaitReply(deadline, late);
    PGresult* rest = PQgetResult(connection_);
    if (rest == nullptr) break;
    PQclear(rest);
  }
  const ExecStatusType status = PQresultStatus(result.get());
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
  // The server's own message, without the statement it quotes; the connection's when the
  // server gave none (a lost connection).
  const char* primary = PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY);
  const std::string message = primary != nullptr ? primary : PQerrorMessage(connection_);
  const char* sqlState = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
  if (PQstatus(connection_) != CONNECTION_OK || sqlState == nullptr) Lost(message);
  if (Passing(sqlState)) throw ERecordStoreUnreachable(message);
  throw std::runtime_error(message);
}
