#pragma once
// The identity-card reader driver: reads the card through the adapter library ZRD_700K and
// turns the card-information record into a guest. Every read uses its own record, and the adapter
// serialises its own calls. The driver's one state is the reader's recovery: when the engine
// refuses to start (the reader unplugged), the adapter releases it, and the driver has it loaded
// again at most once every ReaderReloadInterval, logging once when the reader is lost and once
// when it is back.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "frame/LogFileUnit.h"
#include "frame/OptionUnit.h"
#include "police/BasePoliceUnit.h"
#include "police/ZRD700KAdapterUnit.h"

inline constexpr std::chrono::seconds ReaderReloadInterval{5};
// How long after a successful read its photo is still given out.
inline constexpr std::chrono::seconds PhotoLifetime{60};

class TZRD700KPolice : public TBasePolice {
 public:
  using TClock = std::function<std::chrono::steady_clock::time_point()>;

  // showOptionsDialog: shows the reader options dialog modally; none shows nothing.
  // clock: the time that spaces the engine's reloads.
  TZRD700KPolice(TLogFile& logFile, TOption& option, TZRD700KAdapter& adapter,
                 std::function<void()> showOptionsDialog = {}, TClock clock = std::chrono::steady_clock::now);

  void ShowOptions() override;
  // Starts the engine (logging the port name when that fails, then reading anyway) and reads
  // the card; none, logged, when the read fails; EOutOfDescriptors when it failed while the
  // process had no descriptor left.
  std::unique_ptr<TGuest> ReadGuest() override;
  std::optional<std::string> RecentPhoto() override;
  TDeviceSeen LastSeen() const override;

 private:
  enum class EReaderState { Unknown, Ready, Lost };

  // Starts the engine, reloading it first when a start fails and the last reload is long enough
  // ago. Whether it started.
  bool StartEngine();
  // Whether this caller may reload the engine now; at most one per ReaderReloadInterval may.
  bool TakeReloadTurn();
  // Logs the reader's loss or return, once per change.
  void NoteReaderState(bool ready);

  TLogFile& logFile_;
  TOption& option_;
  TZRD700KAdapter& adapter_;
  const std::function<void()> showOptionsDialog_;
  const TClock clock_;
  std::mutex reloadLock_;
  std::optional<std::chrono::steady_clock::time_point> lastReload_;  // guarded by reloadLock_
  std::atomic<EReaderState> readerState_{EReaderState::Unknown};
  // Held around every card read and every photo read: a read deletes and rewrites the photo.
  std::mutex photoLock_;
  std::optional<std::chrono::steady_clock::time_point> lastRead_;  // of a successful read; guarded by photoLock_
  TDeviceSeenRecord seen_;
};
