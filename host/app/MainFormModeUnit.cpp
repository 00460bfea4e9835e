#include "app/MainFormModeUnit.h"

#include <QString>

#include "app/RunModeTableUnit.h"
#include "doorlock/forms/DoorlockTestFormUnit.h"
#include "member/forms/MemberTestFormUnit.h"
#include "police/forms/PoliceTestUnit.h"

namespace {

// The test dialog of the run mode's device; nothing when the mode's device slot is empty.
void TestDevice(THostContext& context, QWidget* owner) {
  switch (context.RunMode) {
    case TRunMode::Police:
      if (context.PoliceDevice != nullptr) TestPoliceDevice(owner, *context.PoliceDevice);
      break;
    case TRunMode::Doorlock:
      // The test dialog has no owner: it is centred on the screen.
      if (context.DoorlockDevice != nullptr)
        ShowDoorlockTestForm(*context.DoorlockDevice, context.RecordStore, context.SysOption);
      break;
    case TRunMode::Member:
      if (context.MemberDevice != nullptr) ShowMemberTestForm(owner, *context.MemberDevice);
      break;
  }
}

QString ToQString(std::u8string_view text) {
  return QString::fromUtf8(reinterpret_cast<const char*>(text.data()), static_cast<qsizetype>(text.size()));
}

}  // namespace

TMainFormMode MainFormMode(THostContext& context) {
  const TRunModeEntry& entry = RunModeEntry(context.RunMode);
  return TMainFormMode{
      .Title = ToQString(entry.Title),
      .ShowOptions = [&context, showOptions = entry.ShowOptions] { showOptions(context); },
      .Test = [&context](QWidget* owner) { TestDevice(context, owner); },
      .WriteLog = [&context](const std::string& line) { context.LogFile.WriteLog(line); },
  };
}
