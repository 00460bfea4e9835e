#pragma once
// The record store's SQLite engine: the database file Client.mdb, opened read-write and never
// created. WAL lets other programs read while the store writes; a database that another program
// keeps locked is waited for a few seconds.
#include <atomic>
#include <string>

#include "doorlock/RecordStoreEngineUnit.h"

struct sqlite3;

class TSqliteRecordStore : public TRecordStoreEngine {
 public:
  // stopping: once true, a wait for a locked database gives up at once.
  TSqliteRecordStore(std::string databasePath, const std::atomic<bool>& stopping);
  ~TSqliteRecordStore() override;
  TSqliteRecordStore(const TSqliteRecordStore&) = delete;
  TSqliteRecordStore& operator=(const TSqliteRecordStore&) = delete;

  void Open() override;
  double GetLastCheckInTime(const std::string& roomNo) override;
  int64_t UpdateLastCheckInTime(const std::string& roomNo, double time) override;
  void AddRoom(const std::string& roomNo, double time) override;
  void AddIssueCardRecord(const TIssueCardRecord& record) override;

 private:
  sqlite3* Connection();

  const std::string databasePath_;
  const std::atomic<bool>& stopping_;
  sqlite3* connection_ = nullptr;
};
