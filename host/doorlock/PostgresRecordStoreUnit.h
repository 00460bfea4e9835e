#pragma once
// The record store's PostgreSQL engine: a database that several desks share, reached through
// libpq with the connection string of the RecordStore setting. The connection is opened on
// demand and opened again after the server dropped it, so the store recovers by itself once the
// server is back. Everything that waits for the server is bounded: connecting, each statement,
// and unanswered network traffic each give up after a few seconds, and a statement still waiting
// when the program stops gives up at once.
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "doorlock/RecordStoreEngineUnit.h"

struct pg_conn;
struct pg_result;

// A RecordStore setting that the store refuses: malformed, or carrying a password.
class ERecordStoreSetting : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws ERecordStoreSetting for a connection string that libpq cannot read or that carries a
// password (passwords belong in libpq's password file or a client certificate).
void CheckRecordStoreSetting(const std::string& connectionString);

class TPostgresRecordStore : public TRecordStoreEngine {
 public:
  // Throws ERecordStoreSetting as CheckRecordStoreSetting does. stopping: once true, no new
  // connection is attempted.
  TPostgresRecordStore(std::string connectionString, const std::atomic<bool>& stopping);
  ~TPostgresRecordStore() override;
  TPostgresRecordStore(const TPostgresRecordStore&) = delete;
  TPostgresRecordStore& operator=(const TPostgresRecordStore&) = delete;

  void Open() override;
  double GetLastCheckInTime(const std::string& roomNo) override;
  int64_t UpdateLastCheckInTime(const std::string& roomNo, double time) override;
  void AddRoom(const std::string& roomNo, double time) override;
  void AddIssueCardRecord(const TIssueCardRecord& record) override;

 private:
  struct TResultClearer {
    void operator()(pg_result* result) const;
  };
  using TResult = std::unique_ptr<pg_result, TResultClearer>;

  pg_conn* Connection();
  void Close();
  // Runs a statement with text parameters on the connection; its result, or an exception when
  // it failed or the program stopped while it waited.
  TResult Run(const char* sql, const std::vector<std::string>& parameters);

  const std::string connectionString_;
  const std::atomic<bool>& stopping_;
  pg_conn* connection_ = nullptr;
};
