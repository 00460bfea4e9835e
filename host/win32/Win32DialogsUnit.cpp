/*
 * Builds each dialog as a local form over its rules' table, hangs lambdas on OnCreate and OnClick,
 * and blocks in ShowModal until the dialog ends. The lambdas hold the caller's arguments by
 * reference, which works because they run only inside that call. The form catches what a handler
 * throws and shows it, so a Close after the throwing call is skipped and the dialog stays open.
 */
#include "win32/Win32DialogsUnit.h"

#include "forms/AboutFormRulesUnit.h"
#include "forms/ChangePasswordRulesUnit.h"
#include "forms/CheckPasswordRulesUnit.h"
#include "forms/ReaderOptionsRulesUnit.h"
#include "win32/Win32FormUnit.h"

bool CheckAdminPasswordWin32(HWND owner, const std::function<bool(std::string_view)>& opens) {
  TWin32Form form(CheckPasswordFormTable());
  form.OnCreate = [](TWin32Form& shown) { shown.Focus("edtPswd"); };
  form.OnClick = [&opens](TWin32Form& shown, std::string_view button) {
    if (button != "btnOK") return;
    // A refused entry puts the focus back in the field, so the user can try until one is accepted
    // or the dialog is cancelled, which returns false. Message is read only after a refusal, so
    // the rules must fill it whenever Accept is false.
    const TCheckPasswordOutcome outcome = CheckPasswordOK(shown.Text("edtPswd"), opens);
    if (outcome.Accept) {
      shown.Close(true);
      return;
    }
    shown.ShowMessage(*outcome.Message);
    shown.Focus("edtPswd");
  };
  return form.ShowModal(owner);
}

void ShowChangePasswordWin32(HWND owner, const std::function<void(std::string_view)>& store) {
  TWin32Form form(ChangePasswordFormTable());
  form.OnCreate = [](TWin32Form& shown) { shown.Focus("edtPswd"); };
  form.OnClick = [&store](TWin32Form& shown, std::string_view button) {
    if (button != "btnOK") return;
    const TChangePasswordOutcome outcome =
        ChangePasswordOK(shown.Text("edtPswd"), shown.Text("edtConfirmPswd"), store);
    // Shown for a success as well as for a refusal, and before Close, so that the box still has
    // the dialog as its owner.
    shown.ShowMessage(outcome.Message);
    if (outcome.Accept) shown.Close(true);
  };
  form.ShowModal(owner);
}

void ShowAboutWin32(HWND owner, const std::string& title) {
  // The caption from AboutTexts takes effect only while the form's table has none.
  TWin32Form form(AboutFormTable(), AboutTexts(title).Caption);
  form.OnCreate = [&title](TWin32Form& shown) { AboutFormCreate(shown, title); };
  form.ShowModal(owner);
}

void ShowReaderOptionsWin32(HWND owner, const std::string& stored, const std::function<void(std::string_view)>& store) {
  TWin32Form form(ReaderOptionsFormTable());
  form.OnCreate = [&stored](TWin32Form& shown) { ReaderOptionsCreate(shown, stored); };
  form.OnClick = [&store](TWin32Form& shown, std::string_view button) {
    if (button != "OKBtn") return;
    // The dialog closes after OK also when storing the choice failed.
    RunWin32Guarded(shown.Window(), [&] { ReaderOptionsOK(shown, store); });
    shown.Close(true);
  };
  form.ShowModal(owner);
}

void ShowDoorlockTestWin32(TDoorlockTestModel& model) {
  TWin32Form form(DoorlockTestFormTable());
  form.OnCreate = [&model](TWin32Form& shown) { DoorlockTestCreate(shown, model); };
  form.OnClick = [&model](TWin32Form& shown, std::string_view button) { DoorlockTestClick(button, shown, model); };
  // Without an owner Windows disables no other window, so the main window keeps taking input
  // meanwhile.
  form.ShowModal(nullptr);
}

void ShowMemberTestWin32(HWND owner, TMemberTestModel& model) {
  TWin32Form form(MemberTestFormTable());
  form.OnCreate = [](TWin32Form& shown) { MemberTestCreate(shown); };
  form.OnClick = [&model](TWin32Form& shown, std::string_view button) { MemberTestClick(button, shown, model); };
  form.ShowModal(owner);
}

void ShowVirtualDeviceOptionsWin32(HWND owner, const std::string& title, const TVirtualDeviceState& state) {
  TWin32Form form(VirtualDeviceOptionsFormTable(), title);
  form.OnCreate = [&state](TWin32Form& shown) { VirtualDeviceOptionsCreate(shown, state); };
  form.ShowModal(owner);
}

void ShowPcscMemberOptionsWin32(HWND owner, const std::function<TPcscOptionsState()>& status) {
  TWin32Form form(PcscMemberOptionsFormTable());
  form.OnCreate = [&status](TWin32Form& shown) { PcscMemberOptionsShow(shown, status()); };
  form.OnClick = [&status](TWin32Form& shown, std::string_view button) {
    // status() is evaluated before the form is touched, so if it throws, the fields keep what they
    // showed.
    if (button == "RefreshBtn") PcscMemberOptionsShow(shown, status());
  };
  form.ShowModal(owner);
}
