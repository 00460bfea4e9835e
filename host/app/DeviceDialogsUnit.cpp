/*
 * Each function builds a flow on its own stack from the caller's object and passes it to the
 * program front's ShowDialog.
 */
#include "app/DeviceDialogsUnit.h"

#include <string>

#include "forms/PcscMemberOptionsRulesUnit.h"
#include "forms/ProgramFrontUnit.h"
#include "forms/SettingsFlowsUnit.h"
#include "forms/VirtualDeviceOptionsRulesUnit.h"
#include "member/PcscOptionsStateUnit.h"

void ShowReaderOptionsDialog(TOption& option) {
  TReaderOptionsFlow flow = ReaderOptionsFlowOn(option);
  ProgramFront().ShowDialog(flow);
}

void ShowVirtualDeviceOptionsDialog(std::u8string_view title, const TVirtualDeviceFiles& files) {
  // A string cannot be built directly from char8_t text, so the iterators copy it byte by byte,
  // still UTF-8.
  TVirtualDeviceOptionsFlow flow(std::string(title.begin(), title.end()), VirtualDeviceStateOf(files));
  ProgramFront().ShowDialog(flow);
}

void ShowPcscMemberOptionsDialog(TPcscMember& member) {
  // Status is read anew at each call, through a reference, so member must outlive the flow.
  TPcscMemberOptionsFlow flow([&member] { return PcscOptionsStateOf(member.Status()); });
  ProgramFront().ShowDialog(flow);
}
