// Each dialog's flow without any toolkit, as both fronts run it: what it does once its controls
// exist, what each click ends in, and what it stores.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "FakeFormView.h"
#include "TempFolder.h"
#include "forms/AboutFormRulesUnit.h"
#include "forms/DoorlockTestRulesUnit.h"
#include "forms/MemberTestRulesUnit.h"
#include "forms/PcscMemberOptionsRulesUnit.h"
#include "forms/SettingsFlowsUnit.h"
#include "forms/VirtualDeviceOptionsRulesUnit.h"
#include "frame/AdminPasswordUnit.h"
#include "platform/CodePage.h"

namespace {

// Messages are compared whole, with caption and icon, so even the blank before the exclamation
// mark is part of the expected text.
const TFormMessage WrongPassword{"密码错误 ！", HintCaption, TMessageIcon::Error};
const TFormMessage EntriesDiffer{"您两次输入的密码不一致，请重新输入！", HintCaption, TMessageIcon::Error};
const TFormMessage PasswordChanged{"管理员密码更改成功！", HintCaption, TMessageIcon::Information};
const TFormMessage RestartToApply{"请重新启动程序,以启用设置的参数！", HintCaption, TMessageIcon::Information};

struct TCheckCase {
  const char* Name;
  const char* Button;
  const char* Typed;
  TDialogStep Step;
  std::vector<TFormMessage> Messages;
};

class CheckPasswordFlow : public testing::TestWithParam<TCheckCase> {};

TEST_P(CheckPasswordFlow, AcceptsTheTrimmedPasswordOrStaysWithTheFocusInTheEntry) {
  // Records what the flow hands to the checker. The checker accepts exactly s3cret, so the case
  // typed with a leading blank and a trailing tab passes only because the flow trims the entry
  // before asking.
  std::vector<std::string> asked;
  TCheckPasswordFlow flow([&asked](std::string_view typed) {
    asked.emplace_back(typed);
    return typed == "s3cret";
  });
  TFakeView view;
  flow.Create(view);
  EXPECT_EQ(view.Focused, "edtPswd");
  // Create has already set the focus; clearing it here shows whether the click sets it again.
  view.Focused.clear();
  view.Texts["edtPswd"] = GetParam().Typed;

  EXPECT_EQ(flow.Click(GetParam().Button, view), GetParam().Step);
  EXPECT_EQ(view.Messages, GetParam().Messages);
  // The focus goes back to the entry just when a message was shown, so the user can type again at
  // once.
  EXPECT_EQ(view.Focused, GetParam().Messages.empty() ? "" : "edtPswd");
  // The entry stays as typed.
  EXPECT_EQ(view.Texts["edtPswd"], GetParam().Typed);
  // Cancel must not ask the checker, even with the right password typed. The string_view makes
  // this a comparison of text; two char pointers would compare addresses.
  EXPECT_EQ(asked.size(), std::string_view(GetParam().Button) == "btnOK" ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Clicks, CheckPasswordFlow,
                         testing::Values(TCheckCase{"Right", "btnOK", "s3cret", TDialogStep::Accept, {}},
                                         TCheckCase{"RightWithBlanks", "btnOK", " s3cret\t", TDialogStep::Accept, {}},
                                         TCheckCase{"Wrong", "btnOK", "guess", TDialogStep::Stay, {WrongPassword}},
                                         TCheckCase{"Cancel", "btnCancel", "s3cret", TDialogStep::Stay, {}}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TChangeCase {
  const char* Name;
  const char* Entry;
  const char* Confirmation;
  TDialogStep Step;
  // What the flow passed to the store, in order; empty when the entries differ, because nothing
  // may be stored then.
  std::vector<std::string> Stored;
  TFormMessage Message;
};

class ChangePasswordFlow : public testing::TestWithParam<TChangeCase> {};

TEST_P(ChangePasswordFlow, StoresEqualEntriesAndClosesOrTellsAndStays) {
  std::vector<std::string> stored;
  TChangePasswordFlow flow([&stored](std::string_view password) { stored.emplace_back(password); });
  TFakeView view;
  flow.Create(view);
  EXPECT_EQ(view.Focused, "edtPswd");
  view.Texts["edtPswd"] = GetParam().Entry;
  view.Texts["edtConfirmPswd"] = GetParam().Confirmation;

  EXPECT_EQ(flow.Click("btnOK", view), GetParam().Step);
  EXPECT_EQ(stored, GetParam().Stored);
  EXPECT_EQ(view.Messages, std::vector{GetParam().Message});
}

// Both entries are trimmed before they are compared: "new" and " new " count as equal, and "new"
// without blanks is what gets stored.
INSTANTIATE_TEST_SUITE_P(
    Entries, ChangePasswordFlow,
    testing::Values(TChangeCase{"Equal", "new", " new ", TDialogStep::Accept, {"new"}, PasswordChanged},
                    TChangeCase{"Differing", "new", "other", TDialogStep::Stay, {}, EntriesDiffer}),
    [](const auto& info) { return std::string(info.param.Name); });

// The exception from the store leaves Click, so the success message, which may appear only after
// storing, is never shown. The flow stays usable: a later Cancel answers Stay without touching the
// store.
TEST(ChangePasswordFlowFailure, AStoreThatFailsLeavesItToTheFrontAndShowsNoMessage) {
  TChangePasswordFlow flow([](std::string_view) { throw std::runtime_error("Unable to write"); });
  TFakeView view;
  view.Texts = {{"edtPswd", "new"}, {"edtConfirmPswd", "new"}};
  EXPECT_THROW(flow.Click("btnOK", view), std::runtime_error);
  EXPECT_TRUE(view.Messages.empty());
  EXPECT_EQ(flow.Click("btnCancel", view), TDialogStep::Stay);
}

struct TReaderCase {
  const char* Name;
  bool StoreFails;
  std::vector<TFormMessage> Messages;
  std::vector<std::string> Errors;
};

class ReaderOptionsFlow : public testing::TestWithParam<TReaderCase> {};

// Unlike the password change, this flow catches the store's exception, hands its text to the view
// as an error and still answers Accept. The hint to restart appears only when storing succeeded.
TEST_P(ReaderOptionsFlow, SelectsTheStoredPortAndClosesAfterOKEvenWhenStoringFails) {
  std::vector<std::string> stored;
  TReaderOptionsFlow flow("com3", [&](std::string_view portName) {
    if (GetParam().StoreFails) throw std::runtime_error("Unable to write to Option.ini");
    stored.emplace_back(portName);
  });
  TFakeView view;
  flow.Create(view);
  // The stored name is matched without regard to case: com3 selects index 2, the third entry
  // counting from zero.
  EXPECT_EQ(view.Selected["PortNameCmb"], std::optional<std::size_t>(2));
  // The name is set by hand as the combo box would show it. Click stores this text, which is why
  // COM3 is expected and not the com3 the flow was built with.
  view.Texts["PortNameCmb"] = "COM3";

  // Cancel comes first on the same flow: had it stored or shown anything, the checks after OK
  // would find one entry too many.
  EXPECT_EQ(flow.Click("CancelBtn", view), TDialogStep::Stay);
  EXPECT_EQ(flow.Click("OKBtn", view), TDialogStep::Accept);
  EXPECT_EQ(stored, GetParam().StoreFails ? std::vector<std::string>{} : std::vector<std::string>{"COM3"});
  EXPECT_EQ(view.Messages, GetParam().Messages);
  EXPECT_EQ(view.Errors, GetParam().Errors);
}

INSTANTIATE_TEST_SUITE_P(Store, ReaderOptionsFlow,
                         testing::Values(TReaderCase{"Stored", false, {RestartToApply}, {}},
                                         TReaderCase{"Failed", true, {}, {"Unable to write to Option.ini"}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(AboutFlow, CaptionsAndFillsTheBoxWithTheTitle) {
  TAboutFlow flow("TavrinMovo公安接口");
  EXPECT_EQ(flow.Caption(), "关于 TavrinMovo公安接口");
  TFakeView view;
  flow.Create(view);
  EXPECT_EQ(view.Texts["lblAppTitle"], "TavrinMovo公安接口");
  EXPECT_EQ(flow.Click("OKButton", view), TDialogStep::Stay);
  EXPECT_TRUE(flow.Owned());
}

TEST(VirtualDeviceOptionsFlow, CaptionsWithTheDeviceAndShowsItsFiles) {
  TVirtualDeviceOptionsFlow flow("虚拟门锁发卡器", {"/desk/", "encoder.txt", std::nullopt, {}});
  EXPECT_EQ(flow.Caption(), "虚拟门锁发卡器");
  TFakeView view;
  flow.Create(view);
  EXPECT_EQ(view.Texts.size(), 3u);
  EXPECT_TRUE(view.Messages.empty());
}

TEST(PcscMemberOptionsFlow, AsksTheStatusOnOpeningAndAtEachRefreshOnly) {
  int asked = 0;
  TPcscMemberOptionsFlow flow([&asked] {
    ++asked;
    // The number in the reader's name tells which query filled the control: Reader 1 comes from
    // Create, Reader 2 from the refresh, and OK in between leaves the count at 1.
    return TPcscOptionsState{{}, {}, "Reader " + std::to_string(asked), {}, {}};
  });
  TFakeView view;
  flow.Create(view);
  EXPECT_EQ(view.Texts["ReaderEdit"], "Reader 1");
  EXPECT_EQ(flow.Click("OKBtn", view), TDialogStep::Stay);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(flow.Click("RefreshBtn", view), TDialogStep::Stay);
  EXPECT_EQ(view.Texts["ReaderEdit"], "Reader 2");
}

// Stands in for the door lock device: it counts beeps and does nothing else, with fixed check-in
// and check-out times so that what Create fills in can be checked. The flow is built on this
// object, so it has to be declared before the flow and outlive it.
class TCountingDoorlock final : public TDoorlockTestModel {
 public:
  void OpenPort() override {}
  void Beep() override { ++Beeps; }
  void ClosePort() override {}
  void EraseCard() override {}
  int64_t ReadCard() override { return 0; }
  void WriteCard(const TDoorlockTestCard&) override {}
  std::string InitialCheckIn() override { return "2026-01-01 11:00:00"; }
  std::string InitialCheckOut() override { return "2026-01-03 12:00:00"; }
  int Beeps = 0;
};

// The same for the member card device; ReadCard returns an empty result, as this test clicks only
// the beep button.
class TCountingMember final : public TMemberTestModel {
 public:
  void OpenPort() override {}
  void ClosePort() override {}
  void Beep() override { ++Beeps; }
  TMemberTestRead ReadCard(int32_t) override { return {}; }
  void WriteCard(const std::string&, int32_t) override {}
  int Beeps = 0;
};

TEST(TestDialogFlows, ForwardEachClickToTheDeviceAndStayOpen) {
  TCountingDoorlock doorlock;
  TDoorlockTestFlow doorlockFlow(doorlock);
  TFakeView doorlockView;
  doorlockFlow.Create(doorlockView);
  EXPECT_EQ(doorlockView.Texts["CheckInDateTimeTxt"], "2026-01-01 11:00:00");
  EXPECT_EQ(doorlockFlow.Click("beepBtn", doorlockView), TDialogStep::Stay);
  EXPECT_EQ(doorlock.Beeps, 1);
  // It stands alone, centred on the screen.
  EXPECT_FALSE(doorlockFlow.Owned());

  TCountingMember member;
  TMemberTestFlow memberFlow(member);
  TFakeView memberView;
  memberFlow.Create(memberView);
  EXPECT_EQ(memberFlow.Click("beepBtn", memberView), TDialogStep::Stay);
  EXPECT_EQ(member.Beeps, 1);
  EXPECT_TRUE(memberFlow.Owned());
}

// What the settings dialogs check against and store, on the settings files.
TEST(SettingsFlows, CheckChangeAndStoreOnTheSettings) {
  TTempFolder folder;
  const std::string file = (folder / "Option.ini").string();
  TSysOption sysOption(file);
  // Nothing has been written to the new folder yet, so the default administrator password applies.
  sysOption.Load();

  TFakeView prompt;
  // The controls hold UTF-8 while the password functions work on the ANSI code page, hence the
  // conversion here and the opposite one before VerifyPassword.
  prompt.Texts["edtPswd"] = AnsiToUtf8(DefaultAdminPassword());
  // Used again after the change: the flow checks against sysOption as it is at each click, not
  // against the password at the time it was created.
  TCheckPasswordFlow check = CheckPasswordFlowOn(sysOption);
  EXPECT_EQ(check.Click("btnOK", prompt), TDialogStep::Accept);

  TFakeView change;
  change.Texts = {{"edtPswd", "新密码"}, {"edtConfirmPswd", "新密码"}};
  TChangePasswordFlow changeFlow = ChangePasswordFlowOn(sysOption);
  EXPECT_EQ(changeFlow.Click("btnOK", change), TDialogStep::Accept);
  // In effect at once, as a salted hash, and saved.
  EXPECT_TRUE(IsHashedPassword(sysOption.Password()));
  // A second object on the same file shows that the new password was written out, not just kept in
  // memory.
  TSysOption reread(file);
  reread.Load();
  EXPECT_TRUE(VerifyPassword(Utf8ToAnsi("新密码"), reread.Password()));
  prompt.Messages.clear();
  // The prompt still holds the default password, which must now be refused.
  EXPECT_EQ(check.Click("btnOK", prompt), TDialogStep::Stay);
  prompt.Texts["edtPswd"] = "新密码";
  EXPECT_EQ(check.Click("btnOK", prompt), TDialogStep::Accept);

  TOption option(file);
  option.Load();
  TReaderOptionsFlow reader = ReaderOptionsFlowOn(option);
  TFakeView readerView;
  reader.Create(readerView);
  readerView.Texts["PortNameCmb"] = "COM4";
  EXPECT_EQ(reader.Click("OKBtn", readerView), TDialogStep::Accept);
  // The port is read back through a new TOption, so the check covers the file and not the object
  // the flow changed.
  TOption rereadOption(file);
  rereadOption.Load();
  EXPECT_EQ(rereadOption.PortName(), "COM4");
}

}  // namespace
