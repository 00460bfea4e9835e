#include "police/ZRD700KPoliceUnit.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "frame/TextUnit.h"
#include "platform/CodePage.h"

namespace {

// A text field of the record: its bytes up to the first zero byte (all of them when it fills
// its whole width), trimmed of blanks and control bytes at both ends.
template <std::size_t Width>
std::string CardField(const char (&field)[Width]) {
  return TrimText(std::string_view(field, strnlen(field, Width)));
}

}  // namespace

TZRD700KPolice::TZRD700KPolice(TLogFile& logFile, TOption& option, TZRD700KAdapter& adapter,
                               std::function<void()> showOptionsDialog)
    : logFile_(logFile),
      option_(option),
      adapter_(adapter),
      showOptionsDialog_(std::move(showOptionsDialog)) {}

void TZRD700KPolice::ShowOptions() {
  if (showOptionsDialog_) showOptionsDialog_();
}

std::unique_ptr<TGuest> TZRD700KPolice::ReadGuest() {
  static const std::string portOpenFailed = Utf8ToAnsi(u8"端口打开失败: ");
  static const std::string readFailed = Utf8ToAnsi(u8"读卡内信息失败: ");
  static const std::string male = Utf8ToAnsi(u8"男");

  // A failed engine start is logged only; the adapter then fails the read as well.
  if (adapter_.InitScanner() != 0) logFile_.WriteLog(portOpenFailed + option_.PortName());

  IdCardInfo info{};
  if (adapter_.ReadCard(info) != 0) {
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
