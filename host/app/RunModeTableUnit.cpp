#include "app/RunModeTableUnit.h"

#include <array>
#include <stdexcept>
#include <string>

#include "doorlock/DoorlockMessageHandlerUnit.h"
#include "doorlock/DoorlockTestModelUnit.h"
#include "forms/PoliceTestRulesUnit.h"
#include "member/MemberMessageHandlerUnit.h"
#include "member/MemberTestModelUnit.h"
#include "platform/CodePage.h"
#include "platform/DateTimeUnit.h"
#include "police/PoliceMessageHandlerUnit.h"

namespace {

std::unique_ptr<TMessageHandler> NewPoliceHandler(THostContext& context) {
  return std::make_unique<TPoliceMessageHandler>(context.LogFile, context.PoliceDevice);
}

// An empty slot gives nullopt, the same type of answer as a device without a photo to give.
std::optional<std::string> RecentPolicePhoto(THostContext& context) {
  return context.PoliceDevice != nullptr ? context.PoliceDevice->RecentPhoto() : std::nullopt;
}

TDeviceSeen PoliceSeen(THostContext& context) {
  return context.PoliceDevice != nullptr ? context.PoliceDevice->LastSeen() : TDeviceSeen{};
}

void ShowPoliceOptions(THostContext& context) {
  if (context.PoliceDevice != nullptr) context.PoliceDevice->ShowOptions();
}

// Reads the card and shows the guest's XML, or that no card could be read.
void TestPolice(THostContext& context, TDialogFront& front) {
  if (context.PoliceDevice == nullptr) return;
  const std::unique_ptr<TGuest> guest = context.PoliceDevice->ReadGuest();
  const std::optional<std::string> guestXml = guest ? std::optional(AnsiToUtf8(GuestXml(*guest))) : std::nullopt;
  front.ShowMessage(PoliceTestMessage(guestXml, front.ApplicationTitle()));
}

// Unlike the other two handlers this one needs the system settings and the record store, since
// issuing a card uses both. The clock is left to its default.
std::unique_ptr<TMessageHandler> NewDoorlockHandler(THostContext& context) {
  return std::make_unique<TDoorlockMessageHandler>(context.LogFile, context.SysOption, context.DoorlockDevice,
                                                   context.RecordStore);
}

TDeviceSeen DoorlockSeen(THostContext& context) {
  return context.DoorlockDevice != nullptr ? context.DoorlockDevice->LastSeen() : TDeviceSeen{};
}

void ShowDoorlockOptions(THostContext& context) {
  if (context.DoorlockDevice != nullptr) context.DoorlockDevice->ShowOptions();
}

void TestDoorlock(THostContext& context, TDialogFront& front) {
  if (context.DoorlockDevice == nullptr) return;
  TDoorlockTestDeviceModel model(*context.DoorlockDevice, context.RecordStore, context.SysOption, LocalNow);
  TDoorlockTestFlow flow(model);
  front.ShowDialog(flow);
}

std::unique_ptr<TMessageHandler> NewMemberHandler(THostContext& context) {
  return std::make_unique<TMemberMessageHandler>(context.LogFile, context.MemberDevice);
}

TDeviceSeen MemberSeen(THostContext& context) {
  return context.MemberDevice != nullptr ? context.MemberDevice->LastSeen() : TDeviceSeen{};
}

void ShowMemberOptions(THostContext& context) {
  if (context.MemberDevice != nullptr) context.MemberDevice->ShowOptions();
}

void TestMember(THostContext& context, TDialogFront& front) {
  if (context.MemberDevice == nullptr) return;
  TMemberTestDeviceModel model(*context.MemberDevice);
  TMemberTestFlow flow(model);
  front.ShowDialog(flow);
}

const std::array RunModes{
    TRunModeEntry{.Mode = TRunMode::Doorlock,
                  .Title = u8"TavrinMovo门锁接口",
                  .PortNo = &TSysOption::DoorlockPortNo,
                  .WebPortNo = &TSysOption::DoorlockWebPortNo,
                  .StartLine = u8"门锁接口监听服务器已经启动...",
                  .Photo = nullptr,
                  .NewHandler = NewDoorlockHandler,
                  .LastSeen = DoorlockSeen,
                  .ShowOptions = ShowDoorlockOptions,
                  .Test = TestDoorlock},
    TRunModeEntry{.Mode = TRunMode::Police,
                  .Title = u8"TavrinMovo公安接口",
                  .PortNo = &TSysOption::PolicePortNo,
                  .WebPortNo = &TSysOption::PoliceWebPortNo,
                  .StartLine = u8"公安接口监听服务器已经启动...",
                  .Photo = RecentPolicePhoto,
                  .NewHandler = NewPoliceHandler,
                  .LastSeen = PoliceSeen,
                  .ShowOptions = ShowPoliceOptions,
                  .Test = TestPolice},
    TRunModeEntry{.Mode = TRunMode::Member,
                  .Title = u8"TavrinMovo会员卡接口",
                  .PortNo = &TSysOption::MemberPortNo,
                  .WebPortNo = &TSysOption::MemberWebPortNo,
                  .StartLine = u8"会员卡接口监听服务器已经启动...",
                  .Photo = nullptr,
                  .NewHandler = NewMemberHandler,
                  .LastSeen = MemberSeen,
                  .ShowOptions = ShowMemberOptions,
                  .Test = TestMember},
};

}  // namespace

// The reference points into the constant table, so callers may keep it while the program runs.
const TRunModeEntry& RunModeEntry(TRunMode mode) {
  for (const TRunModeEntry& entry : RunModes)
    if (entry.Mode == mode) return entry;
  // Reached by a mode without an entry, such as a number cast to TRunMode: 4 gives "Unknown run
  // mode 4".
  throw std::invalid_argument("Unknown run mode " + std::to_string(static_cast<int32_t>(mode)));
}
