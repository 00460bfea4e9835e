#pragma once
// The desk's own outbox for a shared record store: the writes that could not reach the server,
// kept in a small SQLite file beside the program (Client.outbox) until they are sent. Every entry
// is on disk (WAL, full sync) before Add returns, so an entry survives a killed program and is
// sent after the next start. Entries are sent in the order they were added. An entry the server
// refuses for good is set aside in the file: neither sent again nor dropped, for an administrator
// to look at.
//
// The file is the program's own: made with mode 0600 whatever the umask (SQLite gives its side
// files the same mode). A file at the path that the program did not make (another owner, a mode
// other than 0600, a link, not a database, another Outbox table) is refused: never written
// into nor read as ours, and left exactly as found (what it holds is looked at before its mode
// is narrowed). A file removed or replaced while the program runs is noticed by its device and
// inode before each use: the entries of the file that was open are carried into the file now at
// the path (made anew when there is none), so that nothing waiting is lost. A file put back in
// place under the same inode with other contents (a copy over it) is noticed by its header: each
// file gets a mark of its own and every write a new generation, both in SQLite's header
// (application_id, user_version), and the file is checked before each use against what the
// program last wrote there. The entries the program held (it keeps them in memory too) are
// then carried into those contents. Carried entries already in the file are not added twice.
// Any thread may call; the outbox guards itself.
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "doorlock/RecordStoreEngineUnit.h"
#include "doorlock/SqliteConnectionUnit.h"
#include "platform/FileIdentity.h"
#include "platform/RequestDeadline.h"
#include "platform/TimedLock.h"

struct TOutboxEntry {
  enum class TKind { RoomTime = 1, IssueCardRecord = 2 };
  int64_t Id = 0;  // given by the outbox
  TKind Kind = TKind::RoomTime;
  // RoomTime: Record.RoomNo and Record.LastCheckInTime; IssueCardRecord: the whole record.
  TIssueCardRecord Record;
};

// The file at the outbox's path is not one the program made.
class ERecordOutboxRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TRecordOutbox {
 public:
  // note: writes one line to the log (a file replaced while in use). The file is opened, and
  // made when missing, by Open or by the first call that needs it.
  explicit TRecordOutbox(std::string path, TNote note = {});
  TRecordOutbox(const TRecordOutbox&) = delete;
  TRecordOutbox& operator=(const TRecordOutbox&) = delete;

  const std::string& Path() const { return path_; }
  // The calls that take a deadline wait for the outbox's lock and for its file (locked by another
  // program) until then at most, and throw ERequestOverdue or SQLite's error when it passed.
  //
  // Opens the file, making it when missing. Throws ERecordOutboxRefused for a file that is not
  // ours, std::runtime_error for any other failure.
  void Open(TDeadline deadline = NoDeadline);
  // Opens the file and takes its write lock for a moment: throws when an entry could not be
  // added now.
  void CheckWritable(TDeadline deadline = NoDeadline);
  // Keeps the entry on disk; throws when it cannot.
  void Add(const TOutboxEntry& entry, TDeadline deadline = NoDeadline);
  // Keeps the entry on disk already set aside, with the reason.
  void AddSetAside(const TOutboxEntry& entry, const std::string& reason, TDeadline deadline = NoDeadline);
  // The oldest entry waiting to be sent; none set aside.
  std::optional<TOutboxEntry> Oldest();
  // The entries waiting to be sent, oldest first; none set aside.
  std::vector<TOutboxEntry> Waiting();
  int64_t WaitingCount(TDeadline deadline = NoDeadline);
  // The latest room time waiting for the room.
  std::optional<double> LatestRoomTime(const std::string& roomNo, TDeadline deadline = NoDeadline);
  // The entry was sent: it goes.
  void Remove(int64_t id);
  // The server refused the entry for good: it stays in the file with the reason, not sent again.
  void SetAside(int64_t id, const std::string& reason);

 // An entry as the file keeps it, with whether it is set aside and why.
  struct TStoredEntry {
    TOutboxEntry Entry;
    bool SetAside = false;
    std::string Reason;
  };

 private:
  // Takes the outbox's lock by the deadline; the file's waits end by it too.
  std::unique_lock<TTimedLock> Hold(TDeadline deadline);
  // SQLite's busy handler: waits in short steps for a file another program holds locked, a
  // few seconds at most and never past the deadline of the call that holds the outbox.
  static int WaitWhileBusy(void* outbox, int attempt);
  // Puts the entries of a file that went from the path into the file just opened, which
  // becomes the outbox's; they stay in carried_ until it has taken them. how: what happened to
  // the file, for the log.
  sqlite3* CarryInto(TSqliteConnection opened, const std::string& how);
  // Runs change on the connection in one transaction that also writes the next generation,
  // then checkpoints.
  template <typename TChange>
  void Write(sqlite3* connection, TChange change);
  // Adds the entry to the file and to what the program holds.
  void Keep(const TOutboxEntry& entry, bool setAside, const std::string& reason);
  // Whether the file's header is still the one the program last wrote: its mark, and a
  // generation that the program wrote after the last complete checkpoint.
  bool HoldsWhatWasWritten() const;
  // Reads what the file just opened holds and gives it a mark when it has none.
  void TakeOver(sqlite3* opened);
  // The connection to the file now at the path: opened (or made) when there is none, and again
  // when the file that was opened has gone from the path.
  sqlite3* Connection();
  // Opens the file at the path after checking that it is ours; makes it when missing.
  TSqliteConnection OpenChecked();

  const std::string path_;
  const TNote note_;
  TTimedLock lock_;
  TDeadline busyDeadline_ = NoDeadline;
  TSqliteConnection connection_;
  TFileIdentity openedFile_;
  std::vector<TStoredEntry> carried_;
  // What the file opened holds, as the program wrote it.
  std::vector<TStoredEntry> held_;
  uint32_t mark_ = 0;
  uint32_t generation_ = 0;
  uint32_t checkpointed_ = 0;
};
