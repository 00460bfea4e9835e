#pragma once
// What the record store's tests share: a temporary program folder with its log, the empty
// Client.mdb that the build makes, and a second connection that reads the file as another
// program would.
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "doorlock/SqliteConnectionUnit.h"
#include "frame/LogFileUnit.h"
#include "platform/CodePage.h"
#include "platform/DateTimeUnit.h"

// Rows of a select, each column as text.
using TRows = std::vector<std::vector<std::string>>;

// A local date-time as the callers pass one to the store.
inline double At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0) {
  return EncodeOleDateTime(TDateTimeParts{year, month, day, hour, minute, second, millisecond});
}

// The log line of a room the store adds, before its key.
inline const std::string NewRoom = Utf8ToAnsi(u8"新建房间");

// The log's messages, without their time stamps and line ends.
std::vector<std::string> LogMessages(const std::filesystem::path& logFile);

// Whether the condition holds within 30 s: the shared store's own retry runs every few seconds.
inline bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

// Copies the empty database that the build made into the folder as Client.mdb.
void CopyEmptyClientDb(const TTempFolder& folder);

// A connection of its own to a database file; throws std::runtime_error on any error.
class TSecondConnection {
 public:
  explicit TSecondConnection(const std::filesystem::path& file);

  void Execute(const std::string& sql);
  // Every row of a select, each column as text ("NULL" for an empty one).
  std::vector<std::vector<std::string>> Rows(const std::string& sql);

 private:
  TSqliteConnection connection_;
};
