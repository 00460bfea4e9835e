#pragma once
// The record store's PostgreSQL engine: a database that several desks share, reached through
// libpq with the connection string of the RecordStore setting (see TPostgresLink for how every
// wait is bounded). The connection is opened on demand and again after the server dropped it.
//
// A write that cannot reach the server, or that comes while earlier writes still wait, is kept
// in the desk's outbox (TRecordOutbox) before the operation returns; a write the server refuses
// for good is kept there too, set aside for an administrator. The outbox is sent, in order and
// one entry at a time, by SendWaiting on a thread of its own: an operation never waits for the
// outbox, only for its own statements (and at most one statement of the sender's). Each write
// is sent so that sending it twice, or a late completion of one the program gave up on, does no
// harm: an issue record carries a RecordId made at the desk and the server keeps one row per
// RecordId; a room time from the outbox is sent as "keep the later time". A new check-in sent at
// once sets the room's time as it is: the desk's clock may run ahead of another desk's, and the
// room's latest check-in is the one that reached the server last, not the one with the larger
// time. Reads see the outbox: a room's time is the later of the server's and the outbox's. The
// log gets one line when the server is lost and one when it is back, not one per operation.
#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "doorlock/PostgresLinkUnit.h"
#include "doorlock/RecordOutboxUnit.h"
#include "doorlock/RecordStoreEngineUnit.h"

// Whether the store's T_IssueCardRecord keeps one row per RecordId (a store made from an older
// schema file does not).
bool HasRecordIdKey(TPostgresLink& link);

// How a room time is written: set as it is (a check-in sent at once) or kept only when later
// than the stored one (a write sent late, or twice, that must never move a room's time back).
enum class TRoomTimeRule { Set, KeepLater };

// Sends one write: a room time by the rule (0: none, an empty time), an issue record kept once per RecordId
// (withRecordId; else a plain insert). Throws as TPostgresLink::Run does.
void SendWrite(TPostgresLink& link, const TOutboxEntry& entry, bool withRecordId, TRoomTimeRule rule);

class TPostgresRecordStore : public TRecordStoreEngine {
 public:
  // Throws ERecordStoreSetting as CheckRecordStoreSetting does. outboxPath: the outbox file,
  // made when missing. note: writes one line to the log.
  TPostgresRecordStore(std::string connectionString, std::string outboxPath, const std::atomic<bool>& stopping,
                       TNote note);

  // Opens the outbox (throws ERecordOutboxRefused for a file that is not ours), then connects.
  void Open() override;
  void CheckKeeping() override;
  double GetLastCheckInTime(const std::string& roomNo) override;
  int64_t UpdateLastCheckInTime(const std::string& roomNo, double time) override;
  void AddRoom(const std::string& roomNo, double time) override;
  void AddIssueCardRecord(const TIssueCardRecord& record) override;
  // Sends the outbox's entries in order, one statement at a time, until none waits, the server
  // is lost or the program stops.
  void SendWaiting() override;

 private:
  // Sends the write now, or keeps it in the outbox (set aside when the server refused it).
  void Write(const TOutboxEntry& entry);
  // Whether a write may go straight to the server: it is not known lost and no earlier write
  // waits in the outbox.
  bool SendsAtOnce();
  // Connects when needed; after a new connection, looks whether the store keeps one row per
  // RecordId. Under linkLock_.
  void Connect();
  // Under linkLock_.
  void NoteLost(const std::string& why);
  // Keeps a write the server refused for good in the outbox, set aside.
  void SetAside(const TOutboxEntry& entry, const std::string& reason);

  const std::string description_;
  const std::atomic<bool>& stopping_;
  const TNote note_;
  TRecordOutbox outbox_;
  // The connection and what is known of the server, shared by the operations and the sender.
  std::mutex linkLock_;
  TPostgresLink link_;
  bool lost_ = false;
  bool hasRecordId_ = false;
  bool noRecordIdNoted_ = false;
};
