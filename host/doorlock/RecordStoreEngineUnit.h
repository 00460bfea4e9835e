#pragma once
// What the issue-card record store asks of a database engine: the four operations' statements,
// run on a connection that the engine opens on demand. Texts come and go in the ANSI code page;
// date-times are OLE date-time values. Every failure is thrown as an exception whose message is
// the line the store logs. The store serialises the calls; an engine guards nothing itself.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/RequestDeadline.h"

// How an engine writes a line to the log about something that is no failure of an operation.
using TNote = std::function<void(const std::string& line)>;

struct TIssueCardRecord {
  std::string RegisterId;
  std::string CardNo;
  std::string RoomNo;
  int32_t CardType = 1;
  double LastCheckInTime = 0;
  double CheckInTime = 0;
  double CheckOutTime = 0;
  bool IsCopy = false;
  std::string GuestName;
  double OpratingTime = 0;
  // Made by the desk, unique among all desks: a shared store keeps one row per RecordId, so that
  // a record sent twice is kept once. Empty until the engine that needs it gives one.
  std::string RecordId;
};

class TRecordStoreEngine {
 public:
  virtual ~TRecordStoreEngine() = default;

  // The waits of the operations that follow (a locked file, a statement) end by the deadline,
  // each also by its own limit; NoDeadline: by their own limits alone. The store sets it before
  // each operation.
  virtual void LimitWaitsTo(TDeadline deadline) = 0;
  // Opens the connection when none is open.
  virtual void Open() = 0;
  // Throws when nothing could be kept now (no file to write, an outbox that cannot be used);
  // waits for no server.
  virtual void CheckKeeping() = 0;
  // The first row's LastCheckInTime; 0 when the room has no row or the column is empty.
  virtual double GetLastCheckInTime(const std::string& roomNo) = 0;
  // Sets LastCheckInTime of every row of the room; the number of rows changed.
  virtual int64_t UpdateLastCheckInTime(const std::string& roomNo, double time) = 0;
  virtual void AddRoom(const std::string& roomNo, double time) = 0;
  virtual void AddIssueCardRecord(const TIssueCardRecord& record) = 0;
  // Sends writes that wait for a server that was away; an engine without such writes does
  // nothing. Called on a thread of its own, outside the store's lock: an engine that has such
  // writes guards what it shares with the operations.
  virtual void SendWaiting() {}
  // For tests: called between a room update and its count of changed rows, where the count
  // could take another statement's rows; an engine whose count comes with its result has no
  // such point and ignores it.
  virtual void SetBetweenUpdateAndCount(std::function<void()> /*seam*/) {}
};
