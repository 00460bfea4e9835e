#pragma once
// The main window: its size, memo, actions, menu and tool bar, and what each command does. The
// window's caption is the run mode's title.
#include <span>
#include <string_view>

#include "forms/FormTableUnit.h"

enum class TMainCommand {
  Exit,
  Options,
  ChangePassword,
  Test,
  About,
};

inline constexpr int NoImage = -1;

struct TMainAction {
  std::string_view Name;
  std::string_view Caption;
  // Index into the actions' images: 0 options, 1 change password, 2 About, 3 exit.
  int Image;
  TMainCommand Command;
};

// An empty action name is a separator line.
struct TMainMenu {
  std::string_view Name;
  std::string_view Caption;
  std::span<const std::string_view> Actions;
};

// An empty name and action is a separator.
struct TToolButton {
  std::string_view Name;
  std::string_view Action;
};

// 873 x 500, "MS Sans Serif" 8 points, centred on the screen; the memo below the tool bar.
const TFormTable& MainFormTable();
std::span<const TMainAction> MainActions();
std::span<const TMainMenu> MainMenus();
std::span<const TToolButton> MainToolButtons();
// The action of that name; throws std::out_of_range when there is none.
const TMainAction& MainActionOf(std::string_view name);

// What a command needs of the front that shows the window.
class TMainFormFront {
 public:
  virtual ~TMainFormFront() = default;
  // Shows the administrator password prompt; true when it was closed with OK.
  virtual bool CheckAdminPassword() = 0;
  // The run mode's device options; nothing when the mode's device slot is empty.
  virtual void ShowOptions() = 0;
  virtual void ShowChangePassword() = 0;
  // The run mode's device test; nothing when the mode's device slot is empty.
  virtual void Test() = 0;
  virtual void ShowAbout() = 0;
  // Asks the window to close; CloseAllowed decides.
  virtual void RequestClose() = 0;
};

// Options and Change password first ask for the administrator password; Test and About do not;
// Exit asks the window to close.
void RunMainCommand(TMainCommand command, TMainFormFront& front);

// Whether a request to close the window (Exit, the close box, the system menu, the system's
// log-off) may close it: only with the administrator password.
bool CloseAllowed(TMainFormFront& front);
