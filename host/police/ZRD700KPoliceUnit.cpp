#include "police/ZRD700KPoliceUnit.h"

#include <array>
#include <string_view>
#include <utility>

#include "frame/TextUnit.h"
#include "platform/CodePage.h"

namespace {

using TIdCardInfo = std::array<char, IdCardInfoSize>;

// A text field of the record: its bytes up to the first zero byte (all of them when it fills
// its whole length), trimmed of blanks and control bytes at both ends.
std::string CardField(const TIdCardInfo& info, std::size_t offset, std::size_t length) {
  const std::string_view field(info.data() + offset, length);
  return TrimText(field.substr(0, field.find('\0')));
}

}  // namespace

TZRD700KPolice::TZRD700KPolice(TLogFile& logFile, TOption& option, TZRD700KFunctions adapter,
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

  TIdCardInfo info{};
  if (adapter_.ReadCard(info.data()) != 0) {
    logFile_.WriteLog(readFailed);
    return nullptr;
  }

  auto guest = std::make_unique<TGuest>();
  guest->Name = CardField(info, 0, 50);
  guest->GenderID = CardField(info, 50, 6) == male ? "0" : "1";
  guest->Nationality = CardField(info, 56, 20);
  guest->Birthday = CardField(info, 76, 16);
  guest->Address = CardField(info, 92, 130);
  guest->IdCardNo = CardField(info, 222, 50);
  return guest;
}
