#pragma once
// The connection to the PostgreSQL server of a shared record store, with every wait bounded by
// the program itself whatever the setting says: connecting gives up after ConnectDeadline (a
// non-blocking connect, also with connect_timeout=0), a statement after StatementDeadline (on
// the client side; the server's statement_timeout is set too, and a user's options= is added to
// it, never put in its place), and both at once when the program is told to stop. After a
// connection that failed, the server is not tried again for RetryPause, so that no operation
// queues behind another's network wait.
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/RequestDeadline.h"

struct pg_conn;
struct pg_result;

// A RecordStore setting that the store refuses: malformed, or carrying a password.
class ERecordStoreSetting : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The server could not be reached or did not answer in time: whether a write took effect is
// not known. Any other failure is a std::runtime_error: the server answered and refused.
class ERecordStoreUnreachable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws ERecordStoreSetting for a connection string that libpq cannot read or that carries a
// password anywhere: as password=, inside another (quoted) value, or in the service file entry
// that service= names. Passwords belong in libpq's password file or a client certificate.
void CheckRecordStoreSetting(const std::string& connectionString);

// The parts of a setting that may be logged: host, port, database and user.
std::string DescribeRecordStore(const std::string& connectionString);

class TPostgresLink {
 public:
  static constexpr std::chrono::milliseconds ConnectDeadline{3000};
  static constexpr std::chrono::milliseconds StatementDeadline{3000};
  static constexpr std::chrono::milliseconds RetryPause{5000};

  struct TResultClearer {
    void operator()(pg_result* result) const;
  };
  using TResult = std::unique_ptr<pg_result, TResultClearer>;

  // Throws ERecordStoreSetting as CheckRecordStoreSetting does. stopping: once true, no wait
  // goes on and no connection is attempted.
  TPostgresLink(std::string connectionString, const std::atomic<bool>& stopping);
  ~TPostgresLink();
  TPostgresLink(const TPostgresLink&) = delete;
  TPostgresLink& operator=(const TPostgresLink&) = delete;

  // Connects when there is no connection; returns whether this call made a new one. Throws
  // ERecordStoreUnreachable when the server cannot be reached (at once during RetryPause), or
  // not by the deadline (a request's: the earlier of it and ConnectDeadline).
  bool Connect(TDeadline deadline = NoDeadline);
  // Runs a statement with text parameters (nullopt: NULL), connecting first when needed; gives
  // up at the earlier of the deadline and StatementDeadline.
  TResult Run(const char* sql, const std::vector<std::optional<std::string>>& parameters,
              TDeadline deadline = NoDeadline);
  void Close();

 private:
  // Waits until libpq holds the statement's next result, or the connection is lost (its error
  // then comes as the result); gives up, closing the connection, at the deadline or the stop.
  // late: the message when the deadline passes.
  void AwaitReply(std::chrono::steady_clock::time_point deadline, const std::string& late);
  // Closes the connection and throws ERecordStoreUnreachable with the message.
  [[noreturn]] void Lost(const std::string& message);

  const std::string connectionString_;
  const std::atomic<bool>& stopping_;
  pg_conn* connection_ = nullptr;
  std::chrono::steady_clock::time_point retryAfter_{};
};
