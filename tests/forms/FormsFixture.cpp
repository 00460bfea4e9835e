/*
 * Sets up what the form tests run on and opens single dialogs for them. Constructing a host writes
 * the given settings and then loads them into both option objects; a test may change them in
 * memory before it starts the service. Each dialog helper builds its flow, and for the device
 * forms a model beneath it, on the stack and hands it to the flow dialog.
 */
#include "FormsFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <stdexcept>

#include "doorlock/DoorlockTestModelUnit.h"
#include "forms/SettingsFlowsUnit.h"
#include "member/MemberTestModelUnit.h"
#include "platform/CodePage.h"
#include "qt/FlowDialogUnit.h"

THost::THost(const std::string& iniText)
    : Option((Folder / "Option.ini").string()),
      SysOption((Folder / "Option.ini").string()),
      LogFile((Folder / "20260102.LOG").string()),
      Context{.RunMode = TRunMode::Police, .PoliceDevice = &Police, .SysOption = SysOption, .Option = Option, .LogFile = LogFile,
              .RecordStore = RecordStore} {
  // Written before the two loads below, which read this same file; with empty text nothing is
  // written.
  if (!iniText.empty()) WriteFileBytes(Folder / "Option.ini", iniText);
  Option.Load();
  SysOption.Load();
}

void THost::UseFreePorts() {
  // Runs after the constructor's load, so the zeros replace whatever ports the settings gave.
  SysOption.DoorlockPortNo = 0;
  SysOption.PolicePortNo = 0;
  SysOption.MemberPortNo = 0;
}

std::string Ansi(std::u8string_view text) { return Utf8ToAnsi(text); }

QString Ui(std::u8string_view text) {
  // The size is passed along, so the view needs no terminating zero.
  return QString::fromUtf8(reinterpret_cast<const char*>(text.data()), static_cast<qsizetype>(text.size()));
}

bool CheckAdminPassword(QWidget* owner, TSysOption& sysOption) {
  TCheckPasswordFlow flow = CheckPasswordFlowOn(sysOption);
  return ShowFlowDialog(owner, flow);
}

void ShowChangePasswordDialog(QWidget* owner, TSysOption& sysOption) {
  TChangePasswordFlow flow = ChangePasswordFlowOn(sysOption);
  ShowFlowDialog(owner, flow);
}

void ShowDoorlockTestForm(TBaseDoorlock& device, TDoorlockRecordManager& store, const TSysOption& sysOption) {
  TDoorlockTestDeviceModel model(device, store, sysOption, LocalNow);
  TDoorlockTestFlow flow(model);
  ShowFlowDialog(nullptr, flow);
}

void ShowMemberTestForm(QWidget* owner, TBaseMember& device) {
  TMemberTestDeviceModel model(device);
  TMemberTestFlow flow(model);
  ShowFlowDialog(owner, flow);
}
