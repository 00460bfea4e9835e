#include "app/RunModeTableUnit.h"

#include <QString>
#include <array>
#include <stdexcept>
#include <string>

#include "platform/CodePage.h"
#include "police/PoliceMessageHandlerUnit.h"
#include "police/forms/PoliceTestUnit.h"

namespace {

std::unique_ptr<TMessageHandler> NewPoliceHandler(THostContext& context) {
  return std::make_unique<TPoliceMessageHandler>(context.LogFile, context.PoliceDevice);
}

void ShowPoliceOptions(THostContext& context) {
  if (context.PoliceDevice != nullptr) context.PoliceDevice->ShowOptions();
}

void TestPolice(THostContext& context, QWidget* owner) {
  if (context.PoliceDevice != nullptr) TestPoliceDevice(owner, *context.PoliceDevice);
}

const std::array RunModes{
    TRunModeEntry{.Mode = TRunMode::Police,
                  .Title = u8"TavrinMovo公安接口",
                  .PortNo = &TSysOption::PolicePortNo,
                  .StartLine = u8"公安接口监听服务器已经启动...",
                  .NewHandler = NewPoliceHandler,
                  .ShowOptions = ShowPoliceOptions,
                  .Test = TestPolice},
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
      .PortNo = context.SysOption.*entry.PortNo,
      .StartLine = Utf8ToAnsi(entry.StartLine),
      .NewHandler = [&context, newHandler = entry.NewHandler] { return newHandler(context); },
      .ShowOptions = [&context, showOptions = entry.ShowOptions] { showOptions(context); },
      .Test = [&context, test = entry.Test](QWidget* owner) { test(context, owner); },
      .WriteLog = [&context](const std::string& line) { context.LogFile.WriteLog(line); },
  };
}
