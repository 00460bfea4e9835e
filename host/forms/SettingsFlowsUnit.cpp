/*
 * Joins the dialog flows to the settings objects through callbacks that convert between UTF-8 and
 * ANSI. The callbacks hold the settings by reference, so those objects must outlive the flows.
 */
#include "forms/SettingsFlowsUnit.h"

#include <string_view>

#include "frame/AdminPasswordUnit.h"
#include "platform/CodePage.h"

TCheckPasswordFlow CheckPasswordFlowOn(const TSysOption& sysOption) {
  return TCheckPasswordFlow(
      [&sysOption](std::string_view typed) { return VerifyPassword(Utf8ToAnsi(typed), sysOption.Password()); });
}

TChangePasswordFlow ChangePasswordFlowOn(TSysOption& sysOption) {
  return TChangePasswordFlow([&sysOption](std::string_view password) {
    // The hash is made first, so if hashing throws, the old password stays in effect.
    sysOption.SetPassword(MakeStoredPassword(Utf8ToAnsi(password)));
    sysOption.Save();
  });
}

TReaderOptionsFlow ReaderOptionsFlowOn(TOption& option) {
  return TReaderOptionsFlow(AnsiToUtf8(option.PortName()), [&option](std::string_view portName) {
    option.SetPortName(Utf8ToAnsi(portName));
    option.Save();
  });
}
