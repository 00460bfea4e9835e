/*
 * These functions feed the Win32 dialogs with UTF-8 text, state values and callbacks instead of
 * the device objects themselves.
 */
#include "app/DeviceDialogsUnit.h"

#include <string>

#include "forms/VirtualDeviceOptionsRulesUnit.h"
#include "member/forms/PcscOptionsStateUnit.h"
#include "platform/CodePage.h"
#include "win32/Win32DialogsUnit.h"

// The callback converts the port name back to the ANSI code page and saves at once; it holds
// option by reference, so option must outlive it.
void ShowReaderOptionsDialog(TOption& option) {
  ShowReaderOptionsWin32(GetActiveWindow(), AnsiToUtf8(option.PortName()), [&option](std::string_view portName) {
    option.SetPortName(Utf8ToAnsi(portName));
    option.Save();
  });
}

void ShowVirtualDeviceOptionsDialog(std::u8string_view title, const TVirtualDeviceFiles& files) {
  ShowVirtualDeviceOptionsWin32(GetActiveWindow(), std::string(title.begin(), title.end()),
                                VirtualDeviceStateOf(files));
}

// The status is read anew on each call of the lambda, unlike the virtual device's state, which is
// taken once beforehand.
void ShowPcscMemberOptionsDialog(TPcscMember& member) {
  ShowPcscMemberOptionsWin32(GetActiveWindow(), [&member] { return PcscOptionsStateOf(member.Status()); });
}
