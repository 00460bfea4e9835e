// The forms' tables and rules without any toolkit: what both fronts build from and call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "forms/AboutFormRulesUnit.h"
#include "forms/ChangePasswordRulesUnit.h"
#include "forms/CheckPasswordRulesUnit.h"
#include "forms/DoorlockTestRulesUnit.h"
#include "forms/MainFormRulesUnit.h"
#include "forms/MemberTestRulesUnit.h"
#include "forms/PcscMemberOptionsRulesUnit.h"
#include "forms/PoliceTestRulesUnit.h"
#include "forms/ReaderOptionsRulesUnit.h"
#include "forms/VirtualDeviceOptionsRulesUnit.h"
#include "FakeFormView.h"

namespace {

// The tables that the layout test walks through. A new form's table is checked only once it is
// added here.
const TFormTable* const AllTables[] = {&MainFormTable(),
                                       &AboutFormTable(),
                                       &CheckPasswordFormTable(),
                                       &ChangePasswordFormTable(),
                                       &ReaderOptionsFormTable(),
                                       &DoorlockTestFormTable(),
                                       &MemberTestFormTable(),
                                       &VirtualDeviceOptionsFormTable(),
                                       &PcscMemberOptionsFormTable()};

}  // namespace

// Both fronts find controls by name and place them by the table: a name twice, or a control
// outside the client area, would show a form that cannot be used.
TEST(FormTables, NamesAreUniqueAndControlsFitTheClientArea) {
  for (const TFormTable* table : AllTables) {
    SCOPED_TRACE(std::string(table->Name));
    std::set<std::string_view> names;
    int defaultButtons = 0;
    for (const TFormControl& control : table->Controls) {
      SCOPED_TRACE(std::string(control.Name));
      EXPECT_FALSE(control.Name.empty());
      // insert reports false in second when the name is already in the set, which is how a
      // duplicate is caught. The set starts empty for each table, so two forms may use the same
      // name.
      EXPECT_TRUE(names.insert(control.Name).second);
      EXPECT_GE(control.Left, 0);
      EXPECT_GE(control.Top, 0);
      EXPECT_GT(control.Width, 0);
      EXPECT_GT(control.Height, 0);
      // A control may end exactly on the edge: with a client width of 100, one at 25 that is 75
      // wide still fits.
      EXPECT_LE(control.Left + control.Width, table->ClientWidth);
      EXPECT_LE(control.Top + control.Height, table->ClientHeight);
      // Both kinds count as the default button, so a form may have one or the other but not both.
      if (control.Kind == TControlKind::DefaultButton || control.Kind == TControlKind::CloseButton) ++defaultButtons;
    }
    EXPECT_LE(defaultButtons, 1);
  }
}

TEST(FormTables, ControlOfFindsByNameAndRefusesAnUnknownName) {
  // The second lookup differs from the first in case alone, so names must be given exactly as the
  // table spells them.
  EXPECT_EQ(ControlOf(DoorlockTestFormTable(), "RoomNoTxt").Caption, "01");
  EXPECT_THROW(ControlOf(DoorlockTestFormTable(), "roomnotxt"), std::out_of_range);
}

// Every menu item and tool button names an action that exists, in the order the window shows.
TEST(MainFormRules, MenusAndToolBarNameExistingActions) {
  std::vector<std::string> menu;
  // An empty action name stands for a separator and must not be looked up, since MainActionOf
  // throws for a name it does not know. The menus are run together into one list, so their order
  // is checked but not where one ends and the next begins.
  for (const TMainMenu& entry : MainMenus())
    for (std::string_view item : entry.Actions) menu.push_back(item.empty() ? "-" : std::string(MainActionOf(item).Caption));
  EXPECT_THAT(menu, testing::ElementsAre("退出(&X)", "选项(&O)...", "测试(&T)", "-", "更改管理员密码(&C)",
                                          "关于(&A)..."));
  std::vector<std::string> tools;
  // Tool buttons are told apart by their image index, again with "-" for a separator. The indexes
  // running 0, 1, 2, 3 show that the pictures follow the order of the buttons.
  for (const TToolButton& button : MainToolButtons())
    tools.push_back(button.Action.empty() ? "-" : std::to_string(MainActionOf(button.Action).Image));
  EXPECT_THAT(tools, testing::ElementsAre("0", "1", "-", "2", "-", "3"));
  EXPECT_THROW(MainActionOf("HelpAction"), std::out_of_range);
}

namespace {

// Writes down each call in order and gives the password answer chosen by the test. The order
// matters: the password has to be asked before the protected window is opened, not after.
class TFakeMainFront final : public TMainFormFront {
 public:
  explicit TFakeMainFront(bool passwordGiven) : passwordGiven_(passwordGiven) {}
  bool CheckAdminPassword() override {
    Calls.push_back("password");
    return passwordGiven_;
  }
  void ShowOptions() override { Calls.push_back("options"); }
  void ShowChangePassword() override { Calls.push_back("change"); }
  void Test() override { Calls.push_back("test"); }
  void ShowAbout() override { Calls.push_back("about"); }
  void RequestClose() override { Calls.push_back("close"); }

  std::vector<std::string> Calls;

 private:
  const bool passwordGiven_;
};

// One command, the answer to the password question, and the calls that must follow from the two.
struct TCommandCase {
  TMainCommand Command;
  bool PasswordGiven;
  std::vector<std::string> Calls;
};

}  // namespace

TEST(MainFormRules, CommandsAskForThePasswordWhereTheyMust) {
  // A refused password ends the command after "password". Test, About and Exit are run with a
  // refusal and still go through, which proves they do not ask. Exit merely requests the close;
  // the password for that belongs to CloseAllowed, checked below, so the user is not asked twice.
  const TCommandCase cases[] = {
      {TMainCommand::Options, true, {"password", "options"}},
      {TMainCommand::Options, false, {"password"}},
      {TMainCommand::ChangePassword, true, {"password", "change"}},
      {TMainCommand::ChangePassword, false, {"password"}},
      {TMainCommand::Test, false, {"test"}},
      {TMainCommand::About, false, {"about"}},
      {TMainCommand::Exit, false, {"close"}},
  };
  for (const TCommandCase& test : cases) {
    TFakeMainFront front(test.PasswordGiven);
    RunMainCommand(test.Command, front);
    // The message gives the command as a number and the password answer, since a failing row could
    // not be told from the others otherwise.
    EXPECT_EQ(front.Calls, test.Calls) << static_cast<int>(test.Command) << " " << test.PasswordGiven;
  }
  // Closing asks for the password once and is allowed exactly when it is given.
  for (const bool given : {true, false}) {
    TFakeMainFront front(given);
    EXPECT_EQ(CloseAllowed(front), given);
    EXPECT_EQ(front.Calls, std::vector<std::string>{"password"});
  }
}

TEST(AboutFormRules, TextsFollowTheTitle) {
  TFakeView view;
  AboutFormCreate(view, "TavrinMovo门锁接口");
  EXPECT_EQ(AboutTexts("TavrinMovo门锁接口").Caption, "关于 TavrinMovo门锁接口");
  // Comparing the whole map also proves that no other control is given a text.
  EXPECT_EQ(view.Texts, (std::map<std::string, std::string>{{"lblAppTitle", "TavrinMovo门锁接口"},
                                                            {"lblVersion", "版本 1.0.0.0"},
                                                            {"lblCopyright", "Copyright (C) 2026 Tavrin Movo"},
                                                            {"lblCompany", "Tavrin Movo 软件"}}));
}

// The entry is trimmed before it is handed to the check, and the outcome tells the caller whether
// to accept it and which message to show.
TEST(CheckPasswordRules, TheTrimmedEntryIsCheckedAndARefusalSaysSo) {
  struct TCase {
    std::string Entry;
    std::string Checked;
  };
  // Trimming takes spaces, tabs, line ends and the control character 0x01 from the ends but leaves
  // 0x7f, so "\r\n\x01qorvex\x7f" is checked as "qorvex\x7f". Spaces inside stay, and an entry of
  // blanks is still checked, as an empty password.
  const TCase cases[] = {{"qorvex", "qorvex"},       {"  qorvex\t ", "qorvex"}, {"qor vex", "qor vex"},
                         {"\r\n\x01qorvex\x7f", "qorvex\x7f"}, {"   ", ""},     {"口令 ", "口令"}};
  for (const TCase& test : cases) {
    std::vector<std::string> asked;
    // Refuses whatever is typed and notes what it was asked, so each row shows both the trimmed
    // text and that the check ran once.
    const TCheckPasswordOutcome refused = CheckPasswordOK(test.Entry, [&](std::string_view typed) {
      asked.emplace_back(typed);
      return false;
    });
    EXPECT_EQ(asked, std::vector<std::string>{test.Checked}) << test.Entry;
    EXPECT_FALSE(refused.Accept);
    ASSERT_TRUE(refused.Message);
    EXPECT_EQ(*refused.Message, (TFormMessage{"密码错误 ！", "提示", TMessageIcon::Error}));
  }
  // The entry " x " is accepted because the check sees "x"; no message goes with it.
  const TCheckPasswordOutcome accepted = CheckPasswordOK(" x ", [](std::string_view typed) { return typed == "x"; });
  EXPECT_TRUE(accepted.Accept);
  EXPECT_FALSE(accepted.Message);
}

// Both entries are trimmed before they are compared, and the trimmed text is what gets stored.
TEST(ChangePasswordRules, EqualTrimmedEntriesAreStoredDifferingOnesAreNot) {
  struct TCase {
    std::string Entry;
    std::string Confirmation;
    std::optional<std::string> Stored;
  };
  // "alpha" and "alpha " are equal once trimmed, while a different case or a second space inside
  // makes them differ. Two blank entries are equal too, and store an empty password. std::nullopt
  // marks a pair that must not be stored, which is not the same as storing "".
  const TCase cases[] = {{"alpha", "alpha ", "alpha"},
                         {"alpha", "alphA", std::nullopt},
                         {"", "  \t", ""},
                         {"a b", "a  b", std::nullopt},
                         {" 新 ", "新", "新"}};
  for (const TCase& test : cases) {
    std::vector<std::string> stored;
    const TChangePasswordOutcome outcome =
        ChangePasswordOK(test.Entry, test.Confirmation, [&](std::string_view password) { stored.emplace_back(password); });
    if (test.Stored) {
      EXPECT_EQ(stored, std::vector<std::string>{*test.Stored});
      EXPECT_TRUE(outcome.Accept);
      EXPECT_EQ(outcome.Message, (TFormMessage{"管理员密码更改成功！", "提示", TMessageIcon::Information}));
    } else {
      // The save callback must not run at all for differing entries, so the old password stays in
      // force.
      EXPECT_TRUE(stored.empty()) << test.Entry;
      EXPECT_FALSE(outcome.Accept);
      EXPECT_EQ(outcome.Message,
                (TFormMessage{"您两次输入的密码不一致，请重新输入！", "提示", TMessageIcon::Error}));
    }
  }
}

TEST(ChangePasswordRules, AFailingSaveReachesTheCallerWithoutTheSuccessMessage) {
  // The exception passes straight through, so there is no outcome and with it no message claiming
  // success. Whoever calls ChangePasswordOK has to deal with the error.
  EXPECT_THROW(ChangePasswordOK("new", "new", [](std::string_view) { throw std::runtime_error("Unable to write"); }),
               std::runtime_error);
}

// The whole stored text must match an entry apart from its case: "com3" selects entry 2, but "
// COM1" is not trimmed and "COM10" does not match by its beginning. A port that is not in the list
// selects nothing.
TEST(ReaderOptionsRules, TheStoredPortSelectsItsEntryIgnoringCase) {
  const std::pair<std::string, std::optional<std::size_t>> cases[] = {
      {"COM1", 0}, {"com3", 2}, {"USB2", 7}, {"usb6", 11}, {"AUTO", 12},
      {"COM9", std::nullopt}, {"", std::nullopt}, {" COM1", std::nullopt}, {"COM10", std::nullopt}};
  for (const auto& [stored, index] : cases) {
    TFakeView view;
    ReaderOptionsCreate(view, stored);
    // at() throws if no selection was made, so even an unknown port needs an explicit call that
    // selects nothing.
    EXPECT_EQ(view.Selected.at("PortNameCmb"), index) << stored;
  }
  EXPECT_EQ(ReaderPortNames().size(), 13u);
}

TEST(ReaderOptionsRules, OkStoresTheListsTextThenAsksForARestart) {
  // The empty text is what the box holds when no entry is selected; it is stored like any other.
  for (const std::string shown : {"COM3", ""}) {
    TFakeView view;
    view.Texts["PortNameCmb"] = shown;
    std::vector<std::string> stored;
    ReaderOptionsOK(view, [&](std::string_view name) { stored.emplace_back(name); });
    EXPECT_EQ(stored, std::vector<std::string>{shown});
    EXPECT_EQ(view.Messages,
              (std::vector<TFormMessage>{{"请重新启动程序,以启用设置的参数！", "提示", TMessageIcon::Information}}));
  }
  // The message comes after the store. When storing throws, the user must not be told to restart
  // for settings that were not saved.
  TFakeView view;
  view.Texts["PortNameCmb"] = "USB1";
  EXPECT_THROW(ReaderOptionsOK(view, [](std::string_view) { throw std::runtime_error("Unable to write"); }),
               std::runtime_error);
  EXPECT_TRUE(view.Messages.empty());
}

namespace {

// Notes the name of each operation, and keeps the cards it is given to write. The initial times
// are fixed texts and are not noted, so Calls holds just what the click under test caused.
class TFakeDoorlockModel final : public TDoorlockTestModel {
 public:
  void OpenPort() override { Calls.push_back("OpenPort"); }
  void Beep() override { Calls.push_back("Beep"); }
  void ClosePort() override { Calls.push_back("ClosePort"); }
  void EraseCard() override { Calls.push_back("EraseCard"); }
  int64_t ReadCard() override {
    Calls.push_back("ReadCard");
    return CardNo;
  }
  void WriteCard(const TDoorlockTestCard& card) override {
    Calls.push_back("WriteCard");
    Written.push_back(card);
  }
  std::string InitialCheckIn() override { return "2026-03-01 09:00:00"; }
  std::string InitialCheckOut() override { return "2026-03-03 10:00:00"; }

  std::vector<std::string> Calls;
  std::vector<TDoorlockTestCard> Written;
  // What ReadCard returns; a test sets it before the click.
  int64_t CardNo = 0;
};

// The door lock dialog's view as it opens: the table's initial texts.
TFakeView OpenedDoorlockView(TFakeDoorlockModel& model) {
  TFakeView view;
  // Edits alone get a text, from the captions in the table, such as "00" for the building. The
  // fake view throws on reading anything else that has not been set.
  for (const TFormControl& control : DoorlockTestFormTable().Controls)
    if (control.Kind == TControlKind::Edit) view.Texts[std::string(control.Name)] = control.Caption;
  // Runs after the loop because it fills in the two time edits, whose texts come from the model
  // and would otherwise be overwritten by the table's captions.
  DoorlockTestCreate(view, model);
  return view;
}

}  // namespace

TEST(DoorlockTestRules, EachButtonCallsItsOperation) {
  // The last two rows name a label and a button in the wrong case. Neither calls the model nor
  // throws: an unknown name is passed over.
  const std::pair<std::string, std::string> cases[] = {{"OpenPortBtn", "OpenPort"},   {"beepBtn", "Beep"},
                                                       {"ClosePortBtn", "ClosePort"}, {"EraseCardBtn", "EraseCard"},
                                                       {"ReadCardBtn", "ReadCard"},   {"WriteCardBtn", "WriteCard"},
                                                       {"Label1", ""},                {"writecardbtn", ""}};
  for (const auto& [button, call] : cases) {
    TFakeDoorlockModel model;
    TFakeView view = OpenedDoorlockView(model);
    DoorlockTestClick(button, view, model);
    // Compares the whole list, so a button that called its operation twice, or another one
    // besides, would fail.
    EXPECT_EQ(model.Calls, call.empty() ? std::vector<std::string>{} : std::vector<std::string>{call}) << button;
    EXPECT_TRUE(view.Messages.empty());
  }
}

// The first press takes the values the dialog opened with, the second those typed over them, so
// the view is read afresh at each press. Times are passed on as typed: "2026-03-02" reaches the
// model without a time of day, and turning it into a date is left to the model.
TEST(DoorlockTestRules, TheCardIsIssuedForTheRoomAndTimesTyped) {
  TFakeDoorlockModel model;
  TFakeView view = OpenedDoorlockView(model);
  EXPECT_EQ(view.Texts.at("CheckInDateTimeTxt"), "2026-03-01 09:00:00");
  EXPECT_EQ(view.Texts.at("CheckOutDateTimeTxt"), "2026-03-03 10:00:00");
  DoorlockTestClick("WriteCardBtn", view, model);
  view.Texts["RoomNoTxt"] = "12";
  view.Texts["CheckInDateTimeTxt"] = "2026-03-02";
  view.CheckedBoxes.insert("IsCopyCheckBox");
  DoorlockTestClick("WriteCardBtn", view, model);
  EXPECT_EQ(model.Written,
            (std::vector<TDoorlockTestCard>{{"00", "01", "01", "2026-03-01 09:00:00", "2026-03-03 10:00:00", false},
                                            {"00", "01", "12", "2026-03-02", "2026-03-03 10:00:00", true}}));
}

TEST(DoorlockTestRules, ReadShowsTheCardNumberWhateverItIs) {
  // 0 and negative numbers are shown like any other. 9007199254740993 is 2 to the power 53 plus 1,
  // which a double cannot hold: a conversion through one would show a number ending in 2.
  for (const int64_t cardNo : {int64_t{0}, int64_t{-5}, int64_t{9007199254740993}}) {
    TFakeDoorlockModel model;
    model.CardNo = cardNo;
    TFakeView view = OpenedDoorlockView(model);
    view.Texts["CardNoTxt"] = "old";
    DoorlockTestClick("ReadCardBtn", view, model);
    EXPECT_EQ(view.Texts.at("CardNoTxt"), std::to_string(cardNo));
  }
}

namespace {

// Notes the channel with each read and write, and the card number with a write, so one string
// shows both the operation and what it was given.
class TFakeMemberModel final : public TMemberTestModel {
 public:
  void OpenPort() override { Calls.push_back("OpenPort"); }
  void ClosePort() override { Calls.push_back("ClosePort"); }
  void Beep() override { Calls.push_back("Beep"); }
  TMemberTestRead ReadCard(int32_t channel) override {
    Calls.push_back("ReadCard " + std::to_string(channel));
    return Read;
  }
  void WriteCard(const std::string& cardNo, int32_t channel) override {
    Calls.push_back("WriteCard " + cardNo + " " + std::to_string(channel));
  }

  std::vector<std::string> Calls;
  // What ReadCard hands back; both texts are set by the test that needs them.
  TMemberTestRead Read;
};

}  // namespace

// The exact text of the first item gives channel -1, and everything else 11, including no
// selection and the same text with a space before or after it. Nothing is trimmed, so a change to
// the item's text has to be made in the rule as well.
TEST(MemberTestRules, OnlyTheFirstItemExactlyGivesTheHotelChannel) {
  const std::pair<std::string, int32_t> cases[] = {
      {"酒店会员卡", -1}, {"Tavrin联盟卡", 11}, {"", 11}, {"酒店会员卡 ", 11}, {" 酒店会员卡", 11}, {"other", 11}};
  for (const auto& [text, channel] : cases) {
    EXPECT_EQ(MemberChannel(text), channel) << text;
    TFakeMemberModel model;
    TFakeView view;
    view.Texts = {{"ChannelCmb", text}, {"CardNoEdit", ""}, {"PasswordEdit", ""}};
    MemberTestClick("ReadCardBtn", view, model);
    MemberTestClick("WriteCardBtn", view, model);
    // The two spaces after WriteCard are intended: the card number between them is empty.
    EXPECT_EQ(model.Calls, (std::vector<std::string>{"ReadCard " + std::to_string(channel),
                                                     "WriteCard  " + std::to_string(channel)}));
  }
  TFakeView view;
  MemberTestCreate(view);
  EXPECT_EQ(view.Selected.at("ChannelCmb"), std::optional<std::size_t>(0));
  // Ties the text the rule compares with to the first item of the table. As the form opens with
  // item 0 selected, it starts on channel -1.
  EXPECT_EQ(ControlOf(MemberTestFormTable(), "ChannelCmb").Items[0], "酒店会员卡");
}

TEST(MemberTestRules, AReadOverwritesBothBoxesAndAWritePassesTheCardNumber) {
  TFakeMemberModel model;
  // A read that brings back nothing must still clear both boxes, or the last card's number and
  // password would stay on show as if they belonged to this one.
  model.Read = {"", ""};
  TFakeView view;
  view.Texts = {{"ChannelCmb", "酒店会员卡"}, {"CardNoEdit", "old card"}, {"PasswordEdit", "old password"}};
  MemberTestClick("ReadCardBtn", view, model);
  EXPECT_EQ(view.Texts.at("CardNoEdit"), "");
  EXPECT_EQ(view.Texts.at("PasswordEdit"), "");
  model.Read = {"8801", "密码1"};
  MemberTestClick("ReadCardBtn", view, model);
  EXPECT_EQ(view.Texts.at("CardNoEdit"), "8801");
  EXPECT_EQ(view.Texts.at("PasswordEdit"), "密码1");
  // The write takes the number now in the box, not the 8801 read before.
  view.Texts["CardNoEdit"] = "42";
  MemberTestClick("WriteCardBtn", view, model);
  MemberTestClick("OpenPortBtn", view, model);
  MemberTestClick("beepBtn", view, model);
  MemberTestClick("ClosePortBtn", view, model);
  EXPECT_EQ(model.Calls, (std::vector<std::string>{"ReadCard -1", "ReadCard -1", "WriteCard 42 -1", "OpenPort", "Beep",
                                                   "ClosePort"}));
  // Neither the write nor the port and beep buttons change the password box.
  EXPECT_EQ(view.Texts.at("PasswordEdit"), "密码1");
}

// The guest's text is shown as it is, with the program's title as caption and no icon.
// std::nullopt means that no card was read and gives a fixed warning under another caption.
TEST(PoliceTestRules, AGuestIsShownUnderTheTitleNoCardIsAWarning) {
  EXPECT_EQ(PoliceTestMessage(std::string("<Guest><RoomNo></RoomNo></Guest>"), "TavrinMovo公安接口"),
            (TFormMessage{"<Guest><RoomNo></RoomNo></Guest>", "TavrinMovo公安接口", TMessageIcon::None}));
  EXPECT_EQ(PoliceTestMessage(std::nullopt, "TavrinMovo公安接口"),
            (TFormMessage{"未能读取身份证信息！", "提示", TMessageIcon::Warning}));
}

TEST(VirtualDeviceOptionsRules, TheCardMemoShowsTheCardANoteOrWhyItCannotBeRead) {
  // A file that is missing and one that is empty are different cases: std::nullopt gives the note
  // with the file's name, an empty string an empty memo. Where there is an error text, it is shown
  // in place of the note, although the content is missing there too.
  const std::pair<TVirtualDeviceState, std::string> cases[] = {
      {{"/opt/x/", "card.txt", "Name=张三\n", ""}, "Name=张三\n"},
      {{"/opt/x/", "card.txt", std::nullopt, ""}, "(无卡：card.txt 不存在)"},
      {{"/opt/x/", "card.txt", std::string(), ""}, ""},
      {{"/opt/x/", "member.txt", std::nullopt, "member.txt: line 2 has no '='"}, "member.txt: line 2 has no '='"},
  };
  for (const auto& [state, memo] : cases) {
    TFakeView view;
    VirtualDeviceOptionsCreate(view, state);
    EXPECT_EQ(view.Texts.at("CardMemo"), memo);
    EXPECT_EQ(view.Texts.at("FolderEdit"), "/opt/x/");
    // The label names the file, so the user can see which one the memo shows.
    EXPECT_EQ(view.Texts.at("CardLabel"), "卡 (" + state.CardFileName + ")：");
  }
}

TEST(PcscMemberOptionsRules, TheReadersMemoSaysWhatTheServiceSees) {
  using TReader = TPcscOptionsState::TReader;
  // Readers stand one to a line, without a newline after the last, and those holding a card are
  // marked. A reader with an empty name keeps its line, so the list is not shortened. An error
  // from the service comes before the note that there are no readers, for an empty list then says
  // nothing about them.
  const std::pair<TPcscOptionsState, std::string> cases[] = {
      {{"", {}, "", "", ""}, "(没有读卡器)"},
      {{"no service", {}, "", "", ""}, "智能卡服务不可用：no service"},
      {{"", {TReader{"A 00", true}, TReader{"B 01", false}}, "A 00", "04A1", "member.key"}, "A 00  (有卡)\nB 01"},
      {{"", {TReader{"", false}, TReader{"B", true}}, "B", "", ""}, "\nB  (有卡)"},
  };
  for (const auto& [state, memo] : cases) {
    TFakeView view;
    PcscMemberOptionsShow(view, state);
    EXPECT_EQ(view.Texts.at("ReadersMemo"), memo);
    // Without a chosen reader the box shows a note in its place, while the card and key file boxes
    // below show their texts unchanged, even when empty.
    EXPECT_EQ(view.Texts.at("ReaderEdit"), state.ChosenReader.empty() ? "(没有放着卡的读卡器)" : state.ChosenReader);
    EXPECT_EQ(view.Texts.at("CardUidEdit"), state.CardUid);
    EXPECT_EQ(view.Texts.at("KeyFileEdit"), state.KeyFile);
  }
}
