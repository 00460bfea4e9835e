#include "win32/Win32DialogsUnit.h"

#include "win32/Win32FormUnit.h"

bool ShowFlowWin32(HWND owner, TDialogFlow& flow) {
  TWin32Form form(flow.Table(), flow.Caption());
  form.OnCreate = [&flow](TWin32Form& shown) { flow.Create(shown); };
  form.OnClick = [&flow](TWin32Form& shown, std::string_view button) {
    if (flow.Click(button, shown) == TDialogStep::Accept) shown.Close(true);
  };
  return form.ShowModal(flow.Owned() ? owner : nullptr);
}
