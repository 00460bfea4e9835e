#pragma once
// The record store's SQLite engine: the database file Client.mdb, opened read-write and never
// created. WAL lets other programs read while the store writes; a database that another program
// keeps locked is waited for a few seconds, unless the program is stopping.
//
// Before each operation the engine checks that the file at the path is still the one it opened:
// the same device and inode. A touch, a read, a copy made elsewhere or a move away and back
// change neither. A file removed or replaced by a rename is let go: the rows of its write-ahead
// log are written into that file wherever it now is, its connection is closed, the change is noted
// once, and the file now at the path is opened (none: every operation fails until one is
// there). The log files beside the path are never removed by the engine itself. Other programs
// may read the file while the program runs; overwriting it in place cannot be told apart from
// the program's own writes and is not supported (restore by rename, or with the program
// stopped).
#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "doorlock/RecordStoreEngineUnit.h"
#include "doorlock/SqliteConnectionUnit.h"
#include "platform/FileIdentity.h"

class TSqliteRecordStore : public TRecordStoreEngine {
 public:
  // stopping: once true, a wait for a locked database gives up at once. note: writes one line
  // to the log.
  TSqliteRecordStore(std::string databasePath, const std::atomic<bool>& stopping, TNote note);

  void LimitWaitsTo(TDeadline deadline) override { deadline_ = deadline; }
  void Open() override;
  // Opens the file, prepares the writes' statements and takes the file's write lock for a
  // moment: a file another program keeps locked fails here, before any card is made.
  void CheckKeeping() override;
  double GetLastCheckInTime(const std::string& roomNo) override;
  int64_t UpdateLastCheckInTime(const std::string& roomNo, double time) override;
  void AddRoom(const std::string& roomNo, double time) override;
  void AddIssueCardRecord(const TIssueCardRecord& record) override;
  void SetBetweenUpdateAndCount(std::function<void()> seam) override { betweenUpdateAndCount_ = std::move(seam); }

 private:
  // The open connection to the file now at the path, opened first when there is none.
  sqlite3* Connection();
  // Lets go of the connection when the file at the path is not the one it opened.
  void DropReplacedFile();
  // The busy handler: waits in short steps until the busy time-out or the operation's
  // deadline, or not at all once the program is stopping.
  static int WaitWhileBusy(void* store, int attempt);

  const std::string databasePath_;
  const std::atomic<bool>& stopping_;
  const TNote note_;
  TSqliteConnection connection_;
  TFileIdentity openedFile_;
  TDeadline deadline_ = NoDeadline;
  std::function<void()> betweenUpdateAndCount_;
};
