/*
 * Runs the main window: it builds menu, tool bar, memo and status bar, starts the service, pumps
 * messages and stops the service when the window is destroyed. Menu and tool bar share command ids
 * made from an action's index, which Handle turns back into a command for RunMainCommand. A user's
 * close has to pass CloseAllowed, while EndUnattended, usable from another thread, gets past it
 * through a posted message. That thread and Run meet in unattended_ and windowForThreads_, whose
 * order of access matters.
 */
#include "win32/Win32MainWindowUnit.h"

#include <commctrl.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/DateTimeUnit.h"
#include "win32/Win32DialogsUnit.h"
#include "win32/Win32FormUnit.h"
#include "win32/Win32PicturesUnit.h"
#include "win32/Win32TextUnit.h"

namespace {

constexpr wchar_t WindowClassName[] = L"TMainForm";
constexpr int FirstCommandId = 1000;
// Lies below FirstCommandId, so the memo's own notifications are not taken for commands: 100 -
// 1000 is negative.
constexpr int InfoMemoId = 100;
// Posted by EndUnattended: destroy the window without asking.
constexpr UINT EndUnattendedMessage = WM_APP + 1;

// Windows' standard small tool bar pictures for the actions' images 0 to 3: options, change
// password, About, exit.
constexpr int StandardImages[] = {STD_PROPERTIES, STD_REPLACE, STD_HELP, STD_DELETE};

// The action at index 2 gets 1002, and Handle subtracts 1000 to find it again. An unknown name
// gives 0, which matches no action.
int CommandId(std::string_view actionName) {
  const auto actions = MainActions();
  for (std::size_t index = 0; index < actions.size(); ++index)
    if (actions[index].Name == actionName) return FirstCommandId + static_cast<int>(index);
  return 0;
}

// An empty item name stands for a separator. The popups belong to the bar and the bar to the
// window it is given to, so Windows destroys them along with it.
HMENU CreateMainMenu() {
  HMENU bar = CreateMenu();
  for (const TMainMenu& menu : MainMenus()) {
    HMENU popup = CreatePopupMenu();
    for (std::string_view item : menu.Actions) {
      if (item.empty())
        AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
      else
        AppendMenuW(popup, MF_STRING, CommandId(item), Wide(MainActionOf(item).Caption).c_str());
    }
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), Wide(menu.Caption).c_str());
  }
  return bar;
}

}  // namespace

TWin32MainWindow::TWin32MainWindow(TWin32MainMode mode, TMainFormService& service)
    : mode_(std::move(mode)), service_(service) {
  // Date and time texts without an explicit format read and write with the host's formats
  // from here on, before the request service starts.
  ApplyProcessTextFormats();
}

TWin32MainWindow::~TWin32MainWindow() {
  if (font_ != nullptr) DeleteObject(font_);
}

void TWin32MainWindow::Run() {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = ProgramIcon();
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = WindowClassName;
  RegisterClassExW(&windowClass);

  // Set before anything below can fail, because error boxes take their caption from it.
  SetWin32ApplicationTitle(mode_.Title);
  const TFormTable& table = MainFormTable();
  // The result isn't kept: WindowProc stores the handle in window_ while this call is still
  // running.
  CreateWindowExW(0, WindowClassName, Wide(mode_.Title).c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                  table.ClientWidth, table.ClientHeight, nullptr, CreateMainMenu(), instance, this);
  RECT own;
  GetWindowRect(window_, &own);
  SetWindowPos(window_, nullptr, (GetSystemMetrics(SM_CXSCREEN) - (own.right - own.left)) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - (own.bottom - own.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ShowWindow(window_, SW_SHOW);
  // Published before the flag is read: a shutdown asked for meanwhile is seen by one side or
  // the other.
  windowForThreads_ = window_;
  // Posted, not carried out here, so that the service is still started below and then stopped by
  // WM_DESTROY.
  if (unattended_) PostMessageW(window_, EndUnattendedMessage, 0, 0);
  RunWin32Guarded(window_, [this] {
    service_.StartService([this](const std::string& line) { AppendInfoLine(line); });
  });
  if (!mode_.StartError.empty() && !unattended_)
    RunWin32Guarded(window_, [this] { throw std::runtime_error(mode_.StartError); });

  MSG message;
  // GetMessageW gives 0 for the WM_QUIT posted by WM_DESTROY and -1 for an error; both end the
  // loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

LRESULT CALLBACK TWin32MainWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Carries the pointer given to CreateWindowExW. window_ is needed this early because WM_CREATE
  // makes the children; messages that come before this one go to the default procedure.
  if (message == WM_NCCREATE) {
    auto* self = static_cast<TWin32MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TWin32MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

LRESULT TWin32MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      CreateControls();
      return 0;
    case WM_SIZE:
      // Both bars place and size themselves when told that the parent has changed, so no measures
      // are passed.
      SendMessageW(toolBar_, TB_AUTOSIZE, 0, 0);
      SendMessageW(statusBar_, WM_SIZE, 0, 0);
      return 0;
    case WM_COMMAND: {
      const int index = LOWORD(wParam) - FirstCommandId;
      const auto actions = MainActions();
      if (index >= 0 && static_cast<std::size_t>(index) < actions.size()) {
        const TMainCommand command = actions[static_cast<std::size_t>(index)].Command;
        RunWin32Guarded(window_, [this, command] { RunMainCommand(command, *this); });
        return 0;
      }
      break;
    }
    case WM_CLOSE: {
      // Stays false when the check throws, so an error keeps the window open.
      bool allowed = false;
      RunWin32Guarded(window_, [this, &allowed] { allowed = CloseAllowed(*this); });
      if (allowed) DestroyWindow(window_);
      return 0;
    }
    case WM_QUERYENDSESSION: {
      // Logging off or shutting down asks for the password; a refusal vetoes it.
      bool allowed = false;
      RunWin32Guarded(window_, [this, &allowed] { allowed = CloseAllowed(*this); });
      return allowed ? TRUE : FALSE;
    }
    case EndUnattendedMessage:
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      // Also after a failed start: a door that did start stops here.
      windowForThreads_ = nullptr;
      // Comes before PostQuitMessage, so that the service has been told to stop by the time Run
      // returns. The memo can still take last lines, as children are destroyed after the parent's
      // WM_DESTROY.
      StopService();
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

void TWin32MainWindow::CreateControls() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  font_ = CreateFormFont(MainFormTable().Font);

  toolBar_ = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_TOP, 0, 0, 0, 0,
                             window_, nullptr, instance, nullptr);
  // Tells the tool bar which TBBUTTON layout is used; it has to precede the adding of buttons.
  SendMessageW(toolBar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageW(toolBar_, TB_LOADIMAGES, IDB_STD_SMALL_COLOR, reinterpret_cast<LPARAM>(HINST_COMMCTRL));
  // All captions are collected first because the buttons point into these strings: growing the
  // vector later could move them and leave the pointers dangling.
  std::vector<std::wstring> captions;
  for (const TToolButton& button : MainToolButtons())
    if (!button.Action.empty()) captions.push_back(Wide(MainActionOf(button.Action).Caption));
  std::vector<TBBUTTON> buttons;
  std::size_t caption = 0;
  for (const TToolButton& button : MainToolButtons()) {
    TBBUTTON entry{};
    if (button.Action.empty()) {
      entry.fsStyle = BTNS_SEP;
    } else {
      const TMainAction& action = MainActionOf(button.Action);
      entry.iBitmap = action.Image == NoImage ? I_IMAGENONE : StandardImages[action.Image];
      entry.idCommand = CommandId(button.Action);
      entry.fsState = TBSTATE_ENABLED;
      entry.fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE;
      entry.iString = reinterpret_cast<INT_PTR>(captions[caption++].c_str());
    }
    buttons.push_back(entry);
  }
  SendMessageW(toolBar_, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
  // Brings the bar to its final height, by which the memo is moved down: with a bar of 28 pixels,
  // a Top of 8 in the table becomes 36.
  SendMessageW(toolBar_, TB_AUTOSIZE, 0, 0);
  RECT toolBarRect;
  GetWindowRect(toolBar_, &toolBarRect);

  const TFormControl& memo = ControlOf(MainFormTable(), "InfoMemo");
  // Outside any layout: the memo keeps its size when the window is resized.
  infoMemo_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                              WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, memo.Left,
                              memo.Top + (toolBarRect.bottom - toolBarRect.top), memo.Width, memo.Height, window_,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(InfoMemoId)), instance, nullptr);
  SendMessageW(infoMemo_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  statusBar_ = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window_, nullptr,
                               instance, nullptr);
}

void TWin32MainWindow::StopService() {
  if (!unattended_) {
    RunWin32Guarded(window_, [this] { service_.StopService(); });
    return;
  }
  // Nobody may be at the screen: no box waits for an answer.
  try {
    service_.StopService();
  } catch (const std::exception& error) {
    if (mode_.WriteLog) mode_.WriteLog(error.what());
  }
}

void TWin32MainWindow::EndUnattended() {
  // The flag is set before the handle is read, the reverse of Run: either the handle is there and
  // the message is posted, or Run has yet to read the flag and will find it set. After WM_DESTROY
  // the handle is null again and nothing is posted.
  unattended_ = true;
  if (const HWND window = windowForThreads_) PostMessageW(window, EndUnattendedMessage, 0, 0);
}

void TWin32MainWindow::AppendInfoLine(const std::string& ansiLine) {
  // The caret goes to the end with nothing selected, so the insertion replaces no text. The line
  // break goes before each line but the first: "a" and then "b" give "a", CR LF, "b", without an
  // empty last line.
  const int end = GetWindowTextLengthW(infoMemo_);
  SendMessageW(infoMemo_, EM_SETSEL, end, end);
  const std::wstring text = (end == 0 ? L"" : L"\r\n") + Wide(mode_.AnsiToUtf8(ansiLine));
  SendMessageW(infoMemo_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

bool TWin32MainWindow::CheckAdminPassword() { return CheckAdminPasswordWin32(window_, mode_.PasswordOpens); }

void TWin32MainWindow::ShowOptions() {
  // A mode may leave this function empty; the command then does nothing.
  if (mode_.ShowOptions) mode_.ShowOptions(window_);
}

void TWin32MainWindow::ShowChangePassword() { ShowChangePasswordWin32(window_, mode_.StorePassword); }

void TWin32MainWindow::Test() {
  if (mode_.Test) mode_.Test(window_);
}

void TWin32MainWindow::ShowAbout() { ShowAboutWin32(window_, mode_.Title); }

// Posted so that the running command returns first; the close then goes through WM_CLOSE and its
// check.
void TWin32MainWindow::RequestClose() { PostMessageW(window_, WM_CLOSE, 0, 0); }
