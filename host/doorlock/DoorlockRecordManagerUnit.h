#pragma once
// The issue-card record store: each room's last check-in time (T_Room) and a journal of issued
// cards (T_IssueCardRecord), kept by one of two engines: the SQLite database Client.mdb in the
// program folder (the default) or a PostgreSQL database that several desks share, named by a
// libpq connection string (writes that cannot reach that server wait in Client.outbox beside the
// program, sent by a thread of the store's own). The store never creates the database or its
// tables. Every operation runs whole under the store's one lock; any error is written to the log
// as one line and the operation returns normally, skipping its later steps. A write tells its
// caller whether it was kept: in Client.mdb, on the server, or in the outbox.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "doorlock/RecordStoreEngineUnit.h"
#include "frame/LogFileUnit.h"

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
  std::optional<double> ReadLastCheckInTime(const std::string& roomNo);
  // Whether a write could be kept now: the file or the outbox opens and can be written (the
  // error logged when not). Waits for no server.
  bool CanKeep();
  // The writes; each returns whether it was kept (an error is logged when not).
  // Sets LastCheckInTime of every row of the room; adds the room when it has none.
  bool UpdateLastCheckInTime(const std::string& roomNo, double time);
  // Adds a row for the room and logs "新建房间" followed by the room key.
  bool AddRoom(const std::string& roomNo, double time);
  bool AddIssueCardRecord(const std::string& registerId, const std::string& cardNo, const std::string& roomNo,
                          int32_t cardType, double lastCheckInTime, double checkInTime, double checkOutTime,
                          bool isCopy, const std::string& guestName, double opratingTime);

 private:
  // The engine chosen at start-up; throws when there is none.
  TRecordStoreEngine& Engine();
  void AddRoomLocked(const std::string& roomNo, double time);
  // Runs one operation's work, logging whatever it throws as one line; whether it ran through.
  template <typename TWork>
  bool Trapped(TWork work);

  // Sends the writes that wait for the server, and again every few seconds, until the program
  // stops; outside the store's lock, so that no operation waits for the outbox.
  void RetryWaitingWrites();

  TLogFile& logFile_;
  std::mutex lock_;
  std::atomic<bool> stopping_{false};
  std::mutex retryLock_;
  std::condition_variable retryWake_;
  std::thread retry_;
  std::unique_ptr<TRecordStoreEngine> engine_;
  std::string settingError_;
};
