#include "police/ZRD700KPoliceUnit.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "frame/TextUnit.h"
#include "platform/CodePage.h"
#include "platform/DescriptorLimit.h"

namespace {

// A text field of the record: its bytes up to the first zero byte (all of them when it fills
// its whole width), trimmed of blanks and control bytes at both ends.
template <std::size_t Width>
std::string CardField(const char (&field)[Width]) {
  return TrimText(std::string_view(field, strnlen(field, Width)));
}

}  // namespace

TZRD700KPolice::TZRD700KPolice(TLogFile& logFile, TOption& option, TZRD700KAdapter& adapter,
                               std::function<void()> showOptionsDialog, TClock clock)
    : logFile_(logFile),
      option_(option),
      adapter_(adapter),
      showOptionsDialog_(std::move(showOptionsDialog)),
      clock_(std::move(clock)) {}

void TZRD700KPolice::ShowOptions() {
  if (showOptionsDialog_) showOptionsDialog_();
}

std::unique_ptr<TGuest> TZRD700KPolice::ReadGuest() {
  static const std::string portOpenFailed = Utf8ToAnsi(u8"端口打开失败: ");
  static const std::string readFailed = Utf8ToAnsi(u8"读卡内信息失败: ");
  static const std::string male = Utf8ToAnsi(u8"男");

  // A failed engine start is logged only; the adapter then fails the read as well.
  const bool started = StartEngine();
  if (!started) logFile_.WriteLog(portOpenFailed + option_.PortName());
  NoteReaderState(started);

  IdCardInfo info{};
  int32_t result = 0;
  {
    const std::lock_guard guard(photoLock_);
    result = adapter_.ReadCard(info);
    lastRead_ = result == 0 ? std::optional(clock_()) : std::nullopt;
  }
  // A read that failed while the process had no descriptor left (for the card's file or its
  // photo) says nothing about the card: no guest would be a false "no card".
  if (result != 0 && OutOfDescriptors()) throw EOutOfDescriptors("the card could not be read: no descriptor left");
  seen_.Note(started, result == 0);
  if (result != 0) {
    logFile_.WriteLog(readFailed);
    return nullptr;
  }

  auto guest = std::make_unique<TGuest>();
  guest->Name = CardField(info.Name);
  guest->GenderID = CardField(info.Sex) == male ? "0" : "1";
  guest->Nationality = CardField(info.Nation);
  guest->Birthday = CardField(info.BirthDate);
  guest->Address = CardField(info.Address);
  guest->IdCardNo = CardField(info.IdNumber);
  return guest;
}

std::optional<std::string> TZRD700KPolice::RecentPhoto() {
  const std::lock_guard guard(photoLock_);
  if (!lastRead_ || clock_() - *lastRead_ > PhotoLifetime) return std::nullopt;
  std::optional<std::string> photo = adapter_.CardPhoto();
  if (!photo && OutOfDescriptors()) throw EOutOfDescriptors("the card photo could not be read: no descriptor left");
  return photo;
}

TDeviceSeen TZRD700KPolice::LastSeen() const { return seen_.Last(); }

bool TZRD700KPolice::StartEngine() {
  if (adapter_.InitScanner() == 0) return true;
  // The refused start released the engine: only a reload lets a reader plugged in since serve.
  if (!TakeReloadTurn()) return false;
  adapter_.ReloadScanner();
  return adapter_.InitScanner() == 0;
}

bool TZRD700KPolice::TakeReloadTurn() {
  const auto now = clock_();
  std::lock_guard guard(reloadLock_);
  if (lastReload_ && now - *lastReload_ < ReaderReloadInterval) return false;
  lastReload_ = now;
  return true;
}

void TZRD700KPolice::NoteReaderState(bool ready) {
  static const std::string lost = Utf8ToAnsi(u8"读卡器不可用: ");
  static const std::string back = Utf8ToAnsi(u8"读卡器已恢复: ");
  const EReaderState previous = readerState_.exchange(ready ? EReaderState::Ready : EReaderState::Lost);
  if (!ready && previous != EReaderState::Lost) logFile_.WriteLog(lost + option_.PortName());
  if (ready && previous == EReaderState::Lost) logFile_.WriteLog(back + option_.PortName());
}
