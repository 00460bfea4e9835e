#include "doorlock/DoorlockRecordManagerUnit.h"

#include <chrono>
#include <stdexcept>
#include <string_view>

#include "doorlock/PostgresRecordStoreUnit.h"
#include "doorlock/SqliteRecordStoreUnit.h"
#include "platform/CodePage.h"

namespace {

// One line of the log in the ANSI code page, whatever breaks the message held.
std::string LogLine(std::string_view message) {
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.remove_suffix(1);
  std::string line(message);
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  return Utf8ToAnsi(line);
}

}  // namespace

TDoorlockRecordManager::TDoorlockRecordManager(TLogFile& logFile) : logFile_(logFile) {}

namespace {

// How often writes that wait for the server are tried again.
constexpr std::chrono::seconds RetryEvery{3};

}  // namespace

TDoorlockRecordManager::~TDoorlockRecordManager() {
  StopWaiting();
  if (retry_.joinable()) retry_.join();
}

void TDoorlockRecordManager::StopWaiting() {
  {
    const std::lock_guard hold(retryLock_);
    stopping_ = true;
  }
  retryWake_.notify_all();
}

void TDoorlockRecordManager::RetryWaitingWrites() {
  std::unique_lock wait(retryLock_);
  while (!retryWake_.wait_for(wait, RetryEvery, [this] { return stopping_.load(); })) {
    wait.unlock();
    {
      const std::lock_guard hold(lock_);
      Trapped([&] { engine_->SendWaiting(); });
    }
    wait.lock();
  }
}

template <typename TWork>
void TDoorlockRecordManager::Trapped(TWork work) {
  try {
    work();
  } catch (const std::exception& error) {
    logFile_.WriteLog(LogLine(error.what()));
  }
}

void TDoorlockRecordManager::Connect(const std::string& programFolder, const std::string& recordStore) {
  const std::lock_guard hold(lock_);
  Trapped([&] {
    if (recordStore.empty()) {
      databasePath_ = programFolder + "Client.mdb";
      engine_ = std::make_unique<TSqliteRecordStore>(databasePath_, stopping_,
                                                     [this](const std::string& line) { logFile_.WriteLog(LogLine(line)); });
    } else {
      try {
        engine_ = std::make_unique<TPostgresRecordStore>(recordStore, programFolder + "Client.outbox", stopping_,
                                                         [this](const std::string& line) { logFile_.WriteLog(LogLine(line)); });
      } catch (const ERecordStoreSetting& error) {
        settingError_ = LogLine(error.what());
        throw;
      }
      // Kept only once accepted: a refused setting may hold a password.
      connectionString_ = recordStore;
      if (!retry_.joinable()) retry_ = std::thread([this] { RetryWaitingWrites(); });
    }
    engine_->Open();
  });
}

TRecordStoreEngine& TDoorlockRecordManager::Engine() {
  if (!settingError_.empty()) throw std::runtime_error(settingError_);
  if (engine_ == nullptr) throw std::runtime_error("No database file is set");
  return *engine_;
}

double TDoorlockRecordManager::GetLastCheckInTime(const std::string& roomNo) {
  return ReadLastCheckInTime(roomNo).value_or(0);
}

std::optional<double> TDoorlockRecordManager::ReadLastCheckInTime(const std::string& roomNo) {
  const std::lock_guard hold(lock_);
  std::optional<double> lastCheckInTime;
  Trapped([&] { lastCheckInTime = Engine().GetLastCheckInTime(roomNo); });
  return lastCheckInTime;
}

void TDoorlockRecordManager::UpdateLastCheckInTime(const std::string& roomNo, double time) {
  const std::lock_guard hold(lock_);
  Trapped([&] {
    if (Engine().UpdateLastCheckInTime(roomNo, time) == 0) AddRoomLocked(roomNo, time);
  });
}

void TDoorlockRecordManager::AddRoom(const std::string& roomNo, double time) {
  const std::lock_guard hold(lock_);
  Trapped([&] { AddRoomLocked(roomNo, time); });
}

void TDoorlockRecordManager::AddRoomLocked(const std::string& roomNo, double time) {
  static const std::string newRoom = Utf8ToAnsi(u8"新建房间");
  Engine().AddRoom(roomNo, time);
  logFile_.WriteLog(newRoom + roomNo);
}

void TDoorlockRecordManager::AddIssueCardRecord(const std::string& registerId, const std::string& cardNo,
                                                const std::string& roomNo, int32_t cardType,
                                                double lastCheckInTime, double checkInTime, double checkOutTime,
                                                bool isCopy, const std::string& guestName, double opratingTime) {
  const std::lock_guard hold(lock_);
  Trapped([&] {
    Engine().AddIssueCardRecord({registerId, cardNo, roomNo, cardType, lastCheckInTime, checkInTime, checkOutTime,
                                 isCopy, guestName, opratingTime, {}});
  });
}
