/*
 * Builds the set of callbacks on which the Win32 main window runs. The title, the options function
 * and the start error are fixed when the set is built. The callbacks capture the context by
 * reference and look at it anew on each call, so the context must outlive the window.
 */
#include "app/MainWindowModeWin32.h"

#include <memory>
#include <optional>
#include <string>

#include "app/RunModeTableUnit.h"
#include "doorlock/forms/DoorlockTestModelUnit.h"
#include "forms/PoliceTestRulesUnit.h"
#include "frame/AdminPasswordUnit.h"
#include "member/forms/MemberTestModelUnit.h"
#include "platform/CodePage.h"
#include "platform/DateTimeUnit.h"
#include "win32/Win32DialogsUnit.h"
#include "win32/Win32FormUnit.h"

namespace {

// The test dialog of the run mode's device; nothing when the mode's device slot is empty.
void TestDevice(THostContext& context, HWND owner) {
  switch (context.RunMode) {
    case TRunMode::Police:
      if (context.PoliceDevice != nullptr) {
        const std::unique_ptr<TGuest> guest = context.PoliceDevice->ReadGuest();
        // A read that gave no guest travels on as nullopt, so the message can tell it from a card
        // whose XML is there.
        const std::optional<std::string> guestXml =
            guest ? std::optional(AnsiToUtf8(GuestXml(*guest))) : std::nullopt;
        ShowWin32Message(owner, PoliceTestMessage(guestXml, Win32ApplicationTitle()));
      }
      break;
    case TRunMode::Doorlock:
      if (context.DoorlockDevice != nullptr) {
        TDoorlockTestDeviceModel model(*context.DoorlockDevice, context.RecordStore, context.SysOption, LocalNow);
        ShowDoorlockTestWin32(model);
      }
      break;
    case TRunMode::Member:
      if (context.MemberDevice != nullptr) {
        TMemberTestDeviceModel model(*context.MemberDevice);
        ShowMemberTestWin32(owner, model);
      }
      break;
  }
}

}  // namespace

TWin32MainMode MainWindowMode(THostContext& context) {
  const TRunModeEntry& entry = RunModeEntry(context.RunMode);
  TWin32MainMode mode;
  // Copies the UTF-8 bytes one by one from char8_t to char; the title stays UTF-8.
  mode.Title = std::string(entry.Title.begin(), entry.Title.end());
  mode.AnsiToUtf8 = [](const std::string& ansi) { return AnsiToUtf8(ansi); };
  mode.PasswordOpens = [&context](std::string_view typed) {
    // Must convert the typed text just as StorePassword does, or a password with non-ASCII
    // characters would never match. The stored password is fetched on each call.
    return VerifyPassword(Utf8ToAnsi(typed), context.SysOption.Password());
  };
  mode.StorePassword = [&context](std::string_view typed) {
    context.SysOption.SetPassword(MakeStoredPassword(Utf8ToAnsi(typed)));
    // Without this the new password would last only until the program ends, as the settings object
    // writes nothing when it goes.
    context.SysOption.Save();
  };
  mode.ShowOptions = [&context, showOptions = entry.ShowOptions](HWND) { showOptions(context); };
  mode.Test = [&context](HWND owner) { TestDevice(context, owner); };
  mode.WriteLog = [&context](const std::string& line) { context.LogFile.WriteLog(line); };
  // Taken once, so the record store has to be connected before this call for a refused setting to
  // show.
  mode.StartError = context.RecordStore.SettingError();
  return mode;
}
