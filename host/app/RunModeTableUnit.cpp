#include "app/RunModeTableUnit.h"

#include <QString>
#include <array>
#include <stdexcept>
#include <string>

#include "doorlock/DoorlockMessageHandlerUnit.h"
#include "doorlock/forms/DoorlockTestFormUnit.h"
#include "member/MemberMessageHandlerUnit.h"
#include "member/forms/MemberTestFormUnit.h"
#include "police/PoliceMessageHandlerUnit.h"
#include "police/forms/PoliceTestUnit.h"

namespace {

std::unique_ptr<TMessageHandler> NewPoliceHandler(THostContext& context) {
  return std::make_unique<TPoliceMessageHandler>(context.LogFile, context.PoliceDevice);
}

std::optional<std::string> RecentPolicePhoto(THostContext& context) {
  return context.PoliceDevice != nullptr ? context.PoliceDevice->RecentPhoto() : std::nullopt;
}

void ShowPoliceOptions(THostContext& context) {
  if (context.PoliceDevice != nullptr) context.PoliceDevice->ShowOptions();
}

void TestPolice(THostContext& context, QWidget* owner) {
  if (context.PoliceDevice != nullptr) TestPoliceDevice(owner, *context.PoliceDevice);
}

std::unique_ptr<TMessageHandler> NewDoorlockHandler(THostContext& context) {
  return std::make_unique<TDoorlockMessageHandler>(context.LogFile, context.SysOption, context.DoorlockDevice,
                                                   context.RecordStore);
}

void ShowDoorlockOptions(THostContext& context) {
  if (context.DoorlockDevice != nullptr) context.DoorlockDevice->ShowOptions();
}

void TestDoorlock(THostContext& context, QWidget* /*owner*/) {
  // The test dialog has no owner: it is centred on the screen.
  if (context.DoorlockDevice != nullptr) ShowDoorlockTestForm(*context.DoorlockDevice, context.RecordStore, context.SysOption);
}

std::unique_ptr<TMessageHandler> NewMemberHandler(THostContext& context) {
  return std::make_unique<TMemberMessageHandler>(context.LogFile, context.MemberDevice);
}

void ShowMemberOptions(THostContext& context) {
  if (context.MemberDevice != nullptr) context.MemberDevice->ShowOptions();
}

void TestMember(THostContext& context, QWidget* owner) {
  if (context.MemberDevice != nullptr) ShowMemberTestForm(owner, *context.MemberDevice);
}

const std::array RunModes{
    TRunModeEntry{.Mode = TRunMode::Doorlock,
                  .Title = u8"TavrinMovo门锁接口",
                  .PortNo = &TSysOption::DoorlockPortNo,
                  .WebPortNo = &TSysOption::DoorlockWebPortNo,
                  .StartLine = u8"门锁接口监听服务器已经启动...",
                  .Photo = nullptr,
                  .NewHandler = NewDoorlockHandler,
                  .ShowOptions = ShowDoorlockOptions,
                  .Test = TestDoorlock},
    TRunModeEntry{.Mode = TRunMode::Police,
                  .Title = u8"TavrinMovo公安接口",
                  .PortNo = &TSysOption::PolicePortNo,
                  .WebPortNo = &TSysOption::PoliceWebPortNo,
                  .StartLine = u8"公安接口监听服务器已经启动...",
                  .Photo = RecentPolicePhoto,
                  .NewHandler = NewPoliceHandler,
                  .ShowOptions = ShowPoliceOptions,
                  .Test = TestPolice},
    TRunModeEntry{.Mode = TRunMode::Member,
                  .Title = u8"TavrinMovo会员卡接口",
                  .PortNo = &TSysOption::MemberPortNo,
                  .WebPortNo = &TSysOption::MemberWebPortNo,
                  .StartLine = u8"会员卡接口监听服务器已经启动...",
                  .Photo = nullptr,
                  .NewHandler = NewMemberHandler,
                  .ShowOptions = ShowMemberOptions,
                  .Test = TestMember},
};

QString ToQString(std::u8string_view text) {
  return QString::fromUtf8(reinterpret_cast<const char*>(text.data()), static_cast<qsizetype>(text.size()));
}

}  // namespace

const TRunModeEntry& RunModeEntry(TRunMode mode) {
  for (const TRunModeEntry& entry : RunModes)
    if (entry.Mode == mode) return entry;
  throw std::invalid_argument("Unknown run mode " + std::to_string(static_cast<int32_t>(mode)));
}

TMainFormMode MainFormMode(THostContext& context) {
  const TRunModeEntry& entry = RunModeEntry(context.RunMode);
  return TMainFormMode{
      .Title = ToQString(entry.Title),
      .ShowOptions = [&context, showOptions = entry.ShowOptions] { showOptions(context); },
      .Test = [&context, test = entry.Test](QWidget* owner) { test(context, owner); },
      .WriteLog = [&context](const std::string& line) { context.LogFile.WriteLog(line); },
  };
}
