#include "doorlock/DoorlockRecordManagerUnit.h"

#include <chrono>
#include <stdexcept>
#include <string_view>

#include "doorlock/PostgresLinkUnit.h"
#include "doorlock/RecordOutboxUnit.h"
#include "doorlock/SharedRecordStoreUnit.h"
#include "doorlock/SqliteRecordStoreUnit.h"
#include "platform/CodePage.h"

namespace {

// One line of the log in the ANSI code page, whatever breaks the message held.
std::string LogLine(std::string_view message) {
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.remove_suffix(1);
  // Trailing breaks are already cut, so only inner ones become blanks: "a\nb\r\n" gives "a b".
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
  // The thread uses engine_, so it must end before the members are destroyed. It is not joinable
  // when Connect never started it, as with the SQLite file.
  if (retry_.joinable()) retry_.join();
}

void TDoorlockRecordManager::StopWaiting() {
  {
    // Setting the flag under retryLock_ keeps the notification from falling between the retry
    // thread's check and its sleep, which would delay the stop by up to RetryEvery. lock_ is not
    // taken, so a running operation cannot hold this up.
    const std::lock_guard hold(retryLock_);
    stopping_ = true;
  }
  retryWake_.notify_all();
}

void TDoorlockRecordManager::RetryWaitingWrites() {
  std::unique_lock wait(retryLock_);
  do {
    // Released while sending, so that StopWaiting need not wait for a slow server to set the flag.
    wait.unlock();
    Trapped([&] { engine_->SendWaiting(); });
    wait.lock();
  } while (!retryWake_.wait_for(wait, RetryEvery, [this] { return stopping_.load(); }));
}

template <typename TWork>
bool TDoorlockRecordManager::Trapped(TWork work, TDeadline deadline) {
  try {
    work();
    return true;
  } catch (const ERequestOverdue& overdue) {
    logFile_.WriteLog(LogLine(overdue.what()));
  } catch (const std::exception& error) {
    // A wait that ended at the request's deadline (a locked file, say) fails with the engine's
    // own words: the line says that it was the deadline.
    const bool overdue = deadline != NoDeadline && std::chrono::steady_clock::now() >= deadline;
    logFile_.WriteLog(LogLine(overdue ? ERequestOverdue(std::string("the record store: ") + error.what()).what()
                                      : error.what()));
  }
  return false;
}

TDoorlockRecordManager::THold TDoorlockRecordManager::Lock(TDeadline deadline, bool* waited) {
  THold hold(lock_, std::try_to_lock);
  if (waited != nullptr) *waited = !hold.owns_lock();
  if (hold.owns_lock()) return hold;
  if (lockWaitObserver_) lockWaitObserver_();
  if (deadline == NoDeadline)
    hold.lock();
  else if (!hold.try_lock_until(deadline))
    throw ERequestOverdue("the record store, busy with another request");
  return hold;
}

template <typename TWork>
bool TDoorlockRecordManager::Operation(TDeadline deadline, TWork work) {
  return Trapped(
      [&] {
        const THold hold = Lock(deadline);
        Engine().LimitWaitsTo(deadline);
        work();
      },
      deadline);
}

TDoorlockRecordManager::THold TDoorlockRecordManager::HoldForIssue(TDeadline deadline,
                                                                    const TStillWanted& stillWanted) {
  bool waited = false;
  THold hold;
  Trapped([&] { hold = Lock(deadline, &waited); });
  if (hold.owns_lock() && waited && stillWanted && !stillWanted()) throw ERequestAbandoned("the record store");
  return hold;
}

void TDoorlockRecordManager::SetBetweenUpdateAndCount(std::function<void()> seam) {
  Engine().SetBetweenUpdateAndCount(std::move(seam));
}

void TDoorlockRecordManager::Connect(const std::string& programFolder, const std::string& recordStore) {
  const std::lock_guard hold(lock_);
  const TNote note = [this](const std::string& line) { logFile_.WriteLog(LogLine(line)); };
  Trapped([&] {
    if (recordStore.empty()) {
      // engine_ is set before Open, so a failed Open still leaves later operations an engine to
      // use.
      engine_ = std::make_unique<TSqliteRecordStore>(programFolder + "Client.mdb", stopping_, note);
      engine_->Open();
      return;
    }
    try {
      engine_ = MakeSharedRecordStore(recordStore, programFolder + "Client.outbox", stopping_, note);
    } catch (const ERecordStoreSetting& error) {
      settingError_ = LogLine(error.what());
      throw;
    }
    const auto startRetry = [this] {
      if (!retry_.joinable()) retry_ = std::thread([this] { RetryWaitingWrites(); });
    };
    try {
      // Comes before the retry thread and Open, so that a refused outbox is never sent from.
      engine_->CheckKeeping();
    } catch (const ERecordOutboxRefused& error) {
      // Never written into nor read as ours: the store stays unconnected.
      settingError_ = LogLine(error.what());
      throw;
    } catch (...) {
      // An outbox that cannot be opened now (a full disk, say) is tried again by each operation.
      startRetry();
      throw;
    }
    startRetry();
    // Last, because a server that is down throws here and the retry thread must already be
    // running.
    engine_->Open();
  });
}

TRecordStoreEngine& TDoorlockRecordManager::Engine() {
  // Checked before engine_, which is set even when the outbox was refused and must not be used
  // then.
  if (!settingError_.empty()) throw std::runtime_error(settingError_);
  if (engine_ == nullptr) throw std::runtime_error("No database file is set");
  return *engine_;
}

std::optional<double> TDoorlockRecordManager::ReadLastCheckInTime(const std::string& roomNo, TDeadline deadline) {
  std::optional<double> lastCheckInTime;
  Operation(deadline, [&] { lastCheckInTime = Engine().GetLastCheckInTime(roomNo); });
  return lastCheckInTime;
}

bool TDoorlockRecordManager::CanKeep(TDeadline deadline) {
  return Operation(deadline, [&] { Engine().CheckKeeping(); });
}

bool TDoorlockRecordManager::UpdateLastCheckInTime(const std::string& roomNo, double time, TDeadline deadline) {
  return Operation(deadline, [&] {
    if (Engine().UpdateLastCheckInTime(roomNo, time) == 0) AddRoomLocked(roomNo, time);
  });
}

bool TDoorlockRecordManager::AddRoom(const std::string& roomNo, double time, TDeadline deadline) {
  return Operation(deadline, [&] { AddRoomLocked(roomNo, time); });
}

void TDoorlockRecordManager::AddRoomLocked(const std::string& roomNo, double time) {
  static const std::string newRoom = Utf8ToAnsi(u8"新建房间");
  Engine().AddRoom(roomNo, time);
  logFile_.WriteLog(newRoom + roomNo);
}

bool TDoorlockRecordManager::AddIssueCardRecord(const std::string& registerId, const std::string& cardNo,
                                                const std::string& roomNo, int32_t cardType,
                                                double lastCheckInTime, double checkInTime, double checkOutTime,
                                                bool isCopy, const std::string& guestName, double opratingTime,
                                                TDeadline deadline) {
  return Operation(deadline, [&] {
    Engine().AddIssueCardRecord({registerId, cardNo, roomNo, cardType, lastCheckInTime, checkInTime, checkOutTime,
                                 isCopy, guestName, opratingTime, {}});
  });
}
