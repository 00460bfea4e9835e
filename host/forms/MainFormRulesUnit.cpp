/*
 * Defines the main window as constant tables tied together by action names: menus and tool buttons
 * name an action, and MainActionOf finds its entry with the TMainCommand that RunMainCommand
 * carries out on the front. A new command therefore needs an enumerator, an action entry and a
 * case in the switch, plus a menu or button that names it.
 */
#include "forms/MainFormRulesUnit.h"

#include <array>
#include <stdexcept>
#include <string>

namespace {

constexpr TFormControl Controls[] = {
    // Outside any layout: the memo keeps its size when the window is resized.
    {TControlKind::Memo, "InfoMemo", "", 0, 0, 857, 401},
};

constexpr TFormTable Table{"MainForm", "", 873, 500, {"MS Sans Serif", 8, false}, TFormPlacement::CentredOnScreen,
                           Controls};

// Image numbers follow the image list, not this table's order: OptionAction is second here but
// uses image 0.
constexpr TMainAction Actions[] = {
    {"ExitAction", "退出(&X)", 3, TMainCommand::Exit},
    {"OptionAction", "选项(&O)...", 0, TMainCommand::Options},
    {"ChangePasswordAction", "更改管理员密码(&C)", 1, TMainCommand::ChangePassword},
    {"AboutAction", "关于(&A)...", 2, TMainCommand::About},
    {"TestAction", "测试(&T)", NoImage, TMainCommand::Test},
};

constexpr std::string_view FileItems[] = {"ExitAction"};
// The "" entry is a separator; code that walks the items must skip it before calling MainActionOf,
// which throws for it.
constexpr std::string_view ToolsItems[] = {"OptionAction", "TestAction", "", "ChangePasswordAction"};
constexpr std::string_view HelpItems[] = {"AboutAction"};

constexpr TMainMenu Menus[] = {
    {"FileMenu", "文件(&F)", FileItems},
    {"ToolsMenu", "工具(&T)", ToolsItems},
    {"HelpMenu", "帮助(&H)", HelpItems},
};

// Button and action names are separate: HelpButton runs AboutAction.
constexpr TToolButton ToolButtons[] = {
    {"OptionButton", "OptionAction"}, {"ChangePasswordButton", "ChangePasswordAction"}, {"", ""},
    {"HelpButton", "AboutAction"},    {"", ""},                                         {"ExitButton", "ExitAction"},
};

}  // namespace

const TFormTable& MainFormTable() { return Table; }

std::span<const TMainAction> MainActions() { return Actions; }

std::span<const TMainMenu> MainMenus() { return Menus; }

std::span<const TToolButton> MainToolButtons() { return ToolButtons; }

const TMainAction& MainActionOf(std::string_view name) {
  for (const TMainAction& action : Actions)
    if (action.Name == name) return action;
  throw std::out_of_range("no main window action " + std::string(name));
}

void RunMainCommand(TMainCommand command, TMainFormFront& front) {
  switch (command) {
    case TMainCommand::Exit:
      // No password is asked here because CloseAllowed asks when the close request arrives; a
      // check in both places would prompt twice.
      front.RequestClose();
      return;
    case TMainCommand::Options:
      // A cancelled prompt ends the command quietly. The answer is not remembered, so the next
      // command asks again.
      if (front.CheckAdminPassword()) front.ShowOptions();
      return;
    case TMainCommand::ChangePassword:
      if (front.CheckAdminPassword()) front.ShowChangePassword();
      return;
    case TMainCommand::Test:
      front.Test();
      return;
    case TMainCommand::About:
      front.ShowAbout();
      return;
  }
}

bool CloseAllowed(TMainFormFront& front) { return front.CheckAdminPassword(); }
