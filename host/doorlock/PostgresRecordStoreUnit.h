#pragma once
// The record store's PostgreSQL engine: a database that several desks share, reached through
// libpq with the connection string of the RecordStore setting (see TPostgresLink for how every
// wait is bounded). The connection is opened on demand and again after the server dropped it.
//
// A write that cannot reach the server is kept in the desk's outbox (TRecordOutbox) before the
// operation returns, and the outbox is sent, in order, by the next operation that reaches the
// server and by SendWaiting. Each write is sent so that sending it twice, or a late completion
// of one the program gave up on, does no harm: an issue record carries a RecordId made at the
// desk and the server keeps one row per RecordId; a room time is sent as "keep the later time".
// Reads see the outbox: a room's time is the later of the server's and the outbox's. The log
// gets one line when the server is lost and one when it is back, not one per operation.
#include <atomic>
#include <optional>
#include <string>

#include "doorlock/PostgresLinkUnit.h"
#include "doorlock/RecordOutboxUnit.h"
#include "doorlock/RecordStoreEngineUnit.h"

// Whether the store's T_IssueCardRecord keeps one row per RecordId (a store made from an older
// schema file does not).
bool HasRecordIdKey(TPostgresLink& link);
// Sends one write as the store sends it from the outbox: a room time that only moves forward, an
// issue record kept once per RecordId (withRecordId; else a plain insert). Throws as
// TPostgresLink::Run does.
void SendWrite(TPostgresLink& link, const TOutboxEntry& entry, bool withRecordId);

class TPostgresRecordStore : public TRecordStoreEngine {
 public:
  // Throws ERecordStoreSetting as CheckRecordStoreSetting does. outboxPath: the outbox file,
  // made when first needed. note: writes one line to the log.
  TPostgresRecordStore(std::string connectionString, std::string outboxPath, const std::atomic<bool>& stopping,
                       TNote note);

  void Open() override;
  double GetLastCheckInTime(const std::string& roomNo) override;
  int64_t UpdateLastCheckInTime(const std::string& roomNo, double time) override;
  void AddRoom(const std::string& roomNo, double time) override;
  void AddIssueCardRecord(const TIssueCardRecord& record) override;
  void SendWaiting() override;

 private:
  // Sends the outbox's entries in order; whether none is left waiting (false: the server could
  // not be reached, noted once).
  bool TrySendWaiting();
  // Sends the write now, or keeps it in the outbox when the server cannot be reached or earlier
  // writes still wait.
  void Write(const TOutboxEntry& entry);
  // Connects when needed; after a new connection, looks whether the store keeps one row per
  // RecordId.
  void Connect();
  void NoteLost(const std::string& why);

  const std::string description_;
  TPostgresLink link_;
  TRecordOutbox outbox_;
  const TNote note_;
  bool lost_ = false;
  bool hasRecordId_ = false;
  bool noRecordIdNoted_ = false;
};
