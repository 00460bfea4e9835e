#pragma once
// The record store's PostgreSQL engine: a database that several desks share, reached through
// libpq with the connection string of the RecordStore setting. The connection is opened on
// demand and opened again after the server dropped it, so the store recovers by itself once the
// server is back. Everything that waits for the server is bounded: connecting, each statement,
// and unanswered network traffic each give up after a few seconds.
#include <atomic>
#include <stdexcept>
#include <string>

#include "doorlock/RecordStoreEngineUnit.h"

struct pg_conn;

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
  pg_conn* Connection();
  void Close();

  const std::string connectionString_;
  const std::atomic<bool>& stopping_;
  pg_conn* connection_ = nullptr;
};
