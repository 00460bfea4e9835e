#pragma once
// The record store's SQLite engine: the database file Client.mdb, opened read-write and never
// created. WAL lets other programs read while the store writes; a database that another program
// keeps locked is waited for a few seconds, unless the program is stopping.
//
// Before each operation the engine checks that the file at the path is still the one it opened,
// as it left it. A file removed, renamed over or copied over in the meantime is let go: the
// connection is closed without writing its log into the file, the log files beside the path
// are removed (they belong to the file that was there), and the file now at the path is opened.
// So a removed file makes every operation fail, and a restored backup keeps its rows and takes
// the next ones. Other programs may read the file while the program runs; writing it from
// outside is not supported.
#include <sys/types.h>

#include <atomic>
#include <optional>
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
  // What tells the file at the path apart from another: its inode, and its size and change
  // time as the engine's own last operation left them.
  struct TFileIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    int64_t ModifiedNanoseconds = 0;
    bool operator==(const TFileIdentity&) const = default;
  };
  // The identity of the file at the path; nothing when there is none.
  static std::optional<TFileIdentity> IdentityOf(const std::string& path);

  // The open connection to the file now at the path, opened first when there is none.
  sqlite3* Connection();
  // Lets go of the connection when the file at the path is not the one it left.
  void DropReplacedFile();
  // Notes the file as this operation leaves it; called after every operation.
  void NoteFile();
  class TNoteFileAfter;
  // The busy handler: waits in short steps until the busy time-out, or not at all once the
  // program is stopping.
  static int WaitWhileBusy(void* store, int attempt);

  const std::string databasePath_;
  const std::atomic<bool>& stopping_;
  sqlite3* connection_ = nullptr;
  TFileIdentity openedFile_;
};
