#pragma once
// The issue-card record store: each room's last check-in time (T_Room) and a journal of issued
// cards (T_IssueCardRecord), kept by one of two engines: the SQLite database Client.mdb in the
// program folder (the default) or a PostgreSQL database that several desks share, named by a
// libpq connection string (writes that cannot reach that server wait in Client.outbox beside the
// program, sent by a thread of the store's own). The store never creates the database or its
// tables. Every operation runs whole under the store's one lock; any error is written to the log
// as one line and the operation returns normally, skipping its later steps. A write tells its
// caller whether it was kept: in Client.mdb, on the server, or in the outbox.
//
// An operation made for a PMS request takes the request's deadline: its wait for the store's lock
// and every wait inside it (a locked file, the outbox, each statement) end by then; an operation
// that runs into it fails, logged as what it waited for. A card issue holds the store for all of
// its steps, so that the records of a card already made never queue behind another request.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "doorlock/RecordStoreEngineUnit.h"
#include "frame/LogFileUnit.h"
#include "platform/DeviceLock.h"
#include "platform/RequestDeadline.h"
#include "platform/TimedLock.h"

class TDoorlockRecordManager {
 public:
  explicit TDoorlockRecordManager(TLogFile& logFile);
  ~TDoorlockRecordManager();
  TDoorlockRecordManager(const TDoorlockRecordManager&) = delete;
  TDoorlockRecordManager& operator=(const TDoorlockRecordManager&) = delete;

  // Start-up: chooses the engine and opens its connection; a failure is logged as one line and
  // swallowed, and the next operation opens the connection again. recordStore empty: the
  // database file programFolder + "Client.mdb"; otherwise a libpq connection string.
  void Connect(const std::string& programFolder, const std::string& recordStore = "");
  // Why the setting, or the outbox it needs, was refused at start-up (the store then stays
  // unconnected); empty when it was not.
  const std::string& SettingError() const { return settingError_; }

  // The program is ending: a store operation that waits for a locked database or a server gives
  // up at once, now and from now on, and the retry of waiting writes ends. Any thread may call
  // it, while an operation runs.
  void StopWaiting();

  // The room's LastCheckInTime (the first row the database returns); 0 when the room has no row
  // or the column is empty; nothing when the time could not be read (the error is logged).
  std::optional<double> ReadLastCheckInTime(const std::string& roomNo, TDeadline deadline = NoDeadline);
  // Whether a write could be kept now: the file or the outbox opens and its write lock can be
  // had (the error logged when not). Waits for no server.
  bool CanKeep(TDeadline deadline = NoDeadline);
  // The writes; each returns whether it was kept (an error is logged when not).
  // Sets LastCheckInTime of every row of the room; adds the room when it has none.
  bool UpdateLastCheckInTime(const std::string& roomNo, double time, TDeadline deadline = NoDeadline);
  // Adds a row for the room and logs "新建房间" followed by the room key.
  bool AddRoom(const std::string& roomNo, double time, TDeadline deadline = NoDeadline);
  bool AddIssueCardRecord(const std::string& registerId, const std::string& cardNo, const std::string& roomNo,
                          int32_t cardType, double lastCheckInTime, double checkInTime, double checkOutTime,
                          bool isCopy, const std::string& guestName, double opratingTime,
                          TDeadline deadline = NoDeadline);

  using THold = std::unique_lock<TTimedLock>;
  // Holds the store for one card issue: the operations of the holder's thread then wait for no
  // other caller. Taken by the deadline; an empty hold when it passed first (logged). Throws
  // ERequestAbandoned when the caller had to wait and stillWanted then says no.
  THold HoldForIssue(TDeadline deadline, const TStillWanted& stillWanted = {});

  // For tests, set before the store is shared: called on the thread of a caller that finds the
  // store's lock held, before it waits.
  void ObserveLockWaits(std::function<void()> observer) { lockWaitObserver_ = std::move(observer); }
  // For tests, after Connect: called inside UpdateLastCheckInTime between the update and its
  // count of the rows it changed, with the store's lock held.
  void SetBetweenUpdateAndCount(std::function<void()> seam);

 private:
  // The engine chosen at start-up; throws when there is none.
  TRecordStoreEngine& Engine();
  void AddRoomLocked(const std::string& roomNo, double time);
  // Takes the store's lock by the deadline; throws ERequestOverdue when it passed first. waited
  // (when given) tells whether the lock was held by another caller.
  THold Lock(TDeadline deadline, bool* waited = nullptr);
  // Runs one operation's work, logging whatever it throws as one line (as overdue once the
  // deadline has passed); whether it ran through.
  template <typename TWork>
  bool Trapped(TWork work, TDeadline deadline = NoDeadline);
  // Runs work under the store's lock, its waits limited to the deadline, trapped.
  template <typename TWork>
  bool Operation(TDeadline deadline, TWork work);

  // Sends the writes that wait for the server, and again every few seconds, until the program
  // stops; outside the store's lock, so that no operation waits for the outbox.
  void RetryWaitingWrites();

  TLogFile& logFile_;
  TTimedLock lock_;
  std::function<void()> lockWaitObserver_;
  std::atomic<bool> stopping_{false};
  std::mutex retryLock_;
  std::condition_variable retryWake_;
  std::thread retry_;
  std::unique_ptr<TRecordStoreEngine> engine_;
  std::string settingError_;
};
