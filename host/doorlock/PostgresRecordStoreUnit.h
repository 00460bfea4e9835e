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
//
// A write made for a request gives the server RequestWriteWait at most, and never past the
// request's deadline less OutboxReserve: a server too slow for that (or a connection busy with
// the sender's statement) has the write kept in the outbox instead, the server then taken as
// lost, so that a slow server costs a desk no answer and loses nothing.
#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "doorlock/PostgresLinkUnit.h"
#include "doorlock/RecordOutboxUnit.h"
#include "doorlock/RecordStoreEngineUnit.h"
#include "platform/TimedLock.h"

// Whether the store's T_IssueCardRecord keeps one row per RecordId (a store made from an older
// schema file does not).
bool HasRecordIdKey(TPostgresLink& link, TDeadline deadline = NoDeadline);

// How a room time is written: set as it is (a check-in sent at once) or kept only when later
// than the stored one (a write sent late, or twice, that must never move a room's time back).
enum class TRoomTimeRule { Set, KeepLater };

// Sends one write: a room time by the rule (0: none, an empty time), an issue record kept once per RecordId
// (withRecordId; else a plain insert). Throws as TPostgresLink::Run does.
void SendWrite(TPostgresLink& link, const TOutboxEntry& entry, bool withRecordId, TRoomTimeRule rule,
               TDeadline deadline = NoDeadline);

class TPostgresRecordStore : public TRecordStoreEngine {
 public:
  // The time a write made for a request keeps for the outbox, where it goes when the server has
  // not answered by then: a write to a local file, with room for a loaded machine.
  static constexpr std::chrono::milliseconds OutboxReserve{1000};
  // A server that takes longer for a write is slow: the desk's requests use the outbox until it
  // has caught up, each answered at once instead of queueing behind the server's answers.
  static constexpr std::chrono::milliseconds RequestWriteWait{1500};

  // Throws ERecordStoreSetting as CheckRecordStoreSetting does. outboxPath: the outbox file,
  // made when missing. note: writes one line to the log.
  TPostgresRecordStore(std::string connectionString, std::string outboxPath, const std::atomic<bool>& stopping,
                       TNote note);

  void LimitWaitsTo(TDeadline deadline) override { deadline_ = deadline; }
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
  // By when a write of the operation now running must have the server's answer.
  TDeadline WriteDeadline() const;
  // The connection for an operation, taken by the deadline; an empty hold when the sender kept
  // it busy until then.
  std::unique_lock<TTimedLock> LinkFor(TDeadline deadline);
  // Whether a write may go straight to the server: it is not known lost and no earlier write
  // waits in the outbox.
  bool SendsAtOnce();
  // Connects when needed; after a new connection, looks whether the store keeps one row per
  // RecordId. Under linkLock_.
  void Connect(TDeadline deadline = NoDeadline);
  // Under linkLock_.
  void NoteLost(const std::string& why);
  // Keeps a write the server refused for good in the outbox, set aside.
  void SetAside(const TOutboxEntry& entry, const std::string& reason);

  const std::string description_;
  const std::atomic<bool>& stopping_;
  const TNote note_;
  TRecordOutbox outbox_;
  // The connection and what is known of the server, shared by the operations and the sender.
  TTimedLock linkLock_;
  TPostgresLink link_;
  // Written under linkLock_; read without it, so that an operation learns of a lost server
  // without waiting for the sender's statement.
  std::atomic<bool> lost_{false};
  // The deadline of the operation now running; set by the store, read by the operations only.
  TDeadline deadline_ = NoDeadline;
  bool hasRecordId_ = false;
  bool noRecordIdNoted_ = false;
};
