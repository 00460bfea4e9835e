#pragma once
// The programs' dialogs on the Win32 front, each built from its form's table and running its
// form's rules; what they need of the host comes in as functions and models (texts in UTF-8).
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "forms/DoorlockTestRulesUnit.h"
#include "forms/MemberTestRulesUnit.h"
#include "forms/PcscMemberOptionsRulesUnit.h"
#include "forms/VirtualDeviceOptionsRulesUnit.h"

// The administrator password prompt; true when it was closed with OK. opens: whether a trimmed
// entry is the administrator password.
bool CheckAdminPasswordWin32(HWND owner, const std::function<bool(std::string_view)>& opens);

// The change of the administrator password. store: takes the trimmed new password into effect
// and saves it; an error it throws is shown and the dialog stays open.
void ShowChangePasswordWin32(HWND owner, const std::function<void(std::string_view)>& store);

// title: the run mode's title.
void ShowAboutWin32(HWND owner, const std::string& title);

// The reader options: stored, the port name; store saves the new one. The dialog closes after
// OK also when store fails.
void ShowReaderOptionsWin32(HWND owner, const std::string& stored, const std::function<void(std::string_view)>& store);

// The door lock test dialog, centred on the screen, without an owner.
void ShowDoorlockTestWin32(TDoorlockTestModel& model);

void ShowMemberTestWin32(HWND owner, TMemberTestModel& model);

// title: the device's name.
void ShowVirtualDeviceOptionsWin32(HWND owner, const std::string& title, const TVirtualDeviceState& state);

// status: asked when the dialog opens and at each click of the refresh button.
void ShowPcscMemberOptionsWin32(HWND owner, const std::function<TPcscOptionsState()>& status);
