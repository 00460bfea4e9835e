#pragma once
// The issue-card record store: each room's last check-in time (T_Room) and a journal of issued
// cards (T_IssueCardRecord) in the SQLite database Client.mdb in the program folder. The store
// opens the file read-write and never creates it or its tables. Every operation runs whole
// under the store's one lock; any error is written to the log as one line and the operation
// returns normally, skipping its later steps.
#include <cstdint>
#include <mutex>
#include <string>

#include "frame/LogFileUnit.h"

struct sqlite3;

class TDoorlockRecordManager {
 public:
  explicit TDoorlockRecordManager(TLogFile& logFile);
  ~TDoorlockRecordManager();
  TDoorlockRecordManager(const TDoorlockRecordManager&) = delete;
  TDoorlockRecordManager& operator=(const TDoorlockRecordManager&) = delete;

  // Start-up: sets the database path (programFolder + "Client.mdb"), builds the connection text
  // and opens the connection; a failure is logged as one line and swallowed. A store that is not
  // connected opens the connection again at its next operation.
  void Connect(const std::string& programFolder);
  const std::string& ConnectionString() const { return connectionString_; }
  const std::string& DatabasePath() const { return databasePath_; }

  // The room's LastCheckInTime (the first row the database returns); 0 when the room has no row,
  // the column is empty, or an error was logged.
  double GetLastCheckInTime(const std::string& roomNo);
  // Sets LastCheckInTime of every row of the room; adds the room when it has none.
  void UpdateLastCheckInTime(const std::string& roomNo, double time);
  // Adds a row for the room and logs "新建房间" followed by the room key.
  void AddRoom(const std::string& roomNo, double time);
  void AddIssueCardRecord(const std::string& registerId, const std::string& cardNo,
                          const std::string& roomNo, int32_t cardType, double lastCheckInTime,
                          double checkInTime, double checkOutTime, bool isCopy,
                          const std::string& guestName, double opratingTime);

 private:
  // The open connection, opened first when there is none; throws when it cannot be opened.
  sqlite3* Connection();
  void AddRoomLocked(const std::string& roomNo, double time);
  // Runs one operation's work, logging whatever it throws as one line.
  template <typename TWork>
  void Trapped(TWork work);

  TLogFile& logFile_;
  std::mutex lock_;
  sqlite3* connection_ = nullptr;
  std::string databasePath_;
  std::string connectionString_;
};
