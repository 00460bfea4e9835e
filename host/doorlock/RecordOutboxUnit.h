#pragma once
// The desk's own outbox for a shared record store: the writes that could not reach the server,
// kept in a small SQLite file beside the program (Client.outbox) until they are sent. The file
// is made by the program; every entry is on disk (WAL, full sync) before Add returns, so an
// entry survives a killed program and is sent after the next start. Entries are sent in the
// order they were added. An entry the server refuses for good is set aside in the file: neither
// sent again nor dropped, for an administrator to look at.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "doorlock/RecordStoreEngineUnit.h"

struct sqlite3;

struct TOutboxEntry {
  enum class TKind { RoomTime = 1, IssueCardRecord = 2 };
  int64_t Id = 0;  // given by the outbox
  TKind Kind = TKind::RoomTime;
  // RoomTime: Record.RoomNo and Record.LastCheckInTime; IssueCardRecord: the whole record.
  TIssueCardRecord Record;
};

class TRecordOutbox {
 public:
  // The file is opened, and made when missing, by the first call that needs it.
  explicit TRecordOutbox(std::string path);
  ~TRecordOutbox();
  TRecordOutbox(const TRecordOutbox&) = delete;
  TRecordOutbox& operator=(const TRecordOutbox&) = delete;

  const std::string& Path() const { return path_; }
  // Keeps the entry on disk; throws std::runtime_error when it cannot.
  void Add(const TOutboxEntry& entry);
  // The entries waiting to be sent, oldest first; none set aside.
  std::vector<TOutboxEntry> Waiting();
  int64_t WaitingCount();
  // The latest room time waiting for the room.
  std::optional<double> LatestRoomTime(const std::string& roomNo);
  // The entry was sent: it goes.
  void Remove(int64_t id);
  // The server refused the entry for good: it stays in the file with the reason, not sent again.
  void SetAside(int64_t id, const std::string& reason);

 private:
  sqlite3* Connection();

  const std::string path_;
  sqlite3* connection_ = nullptr;
};
