#include "app/DeviceDialogsUnit.h"

#include <string>

#include "app/RunInterfaceUnit.h"
#include "forms/PcscMemberOptionsRulesUnit.h"
#include "forms/SettingsFlowsUnit.h"
#include "forms/VirtualDeviceOptionsRulesUnit.h"
#include "member/forms/PcscOptionsStateUnit.h"

void ShowReaderOptionsDialog(TOption& option) {
  TReaderOptionsFlow flow = ReaderOptionsFlowOn(option);
  MainLoopFront().ShowDialog(flow);
}

void ShowVirtualDeviceOptionsDialog(std::u8string_view title, const TVirtualDeviceFiles& files) {
  TVirtualDeviceOptionsFlow flow(std::string(title.begin(), title.end()), VirtualDeviceStateOf(files));
  MainLoopFront().ShowDialog(flow);
}

void ShowPcscMemberOptionsDialog(TPcscMember& member) {
  TPcscMemberOptionsFlow flow([&member] { return PcscOptionsStateOf(member.Status()); });
  MainLoopFront().ShowDialog(flow);
}
