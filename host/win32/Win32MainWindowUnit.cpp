#include "win32/Win32MainWindowUnit.h"

#include <commctrl.h>

#include <atomic>
#include <vector>

#include "platform/CodePage.h"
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

// The main window as other threads see it while it lives.
std::atomic<HWND> MainWindowForThreads{nullptr};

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

  SetWin32ApplicationTitle(session_.Title());
  const TFormTable& table = MainFormTable();
  CreateWindowExW(0, WindowClassName, Wide(session_.Title()).c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                  table.ClientWidth, table.ClientHeight, nullptr, CreateMainMenu(), instance, this);
  RECT own;
  GetWindowRect(window_, &own);
  SetWindowPos(window_, nullptr, (GetSystemMetrics(SM_CXSCREEN) - (own.right - own.left)) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - (own.bottom - own.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ShowWindow(window_, SW_SHOW);
  // Published before the flag is read: a shutdown asked for meanwhile is seen by one side or
  // the other.
  MainWindowForThreads = window_;
  if (session_.Unattended()) PostMessageW(window_, EndUnattendedMessage, 0, 0);
  session_.Start(*this);
  session_.ShowStartError();

  MSG message;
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
      SendMessageW(toolBar_, TB_AUTOSIZE, 0, 0);
      SendMessageW(statusBar_, WM_SIZE, 0, 0);
      return 0;
    case WM_COMMAND: {
      const int index = LOWORD(wParam) - FirstCommandId;
      const auto actions = MainActions();
      if (index >= 0 && static_cast<std::size_t>(index) < actions.size()) {
        session_.Command(actions[static_cast<std::size_t>(index)].Command);
        return 0;
      }
      break;
    }
    case WM_CLOSE:
      if (session_.CloseRequested()) DestroyWindow(window_);
      return 0;
    case WM_QUERYENDSESSION:
      // Logging off or shutting down asks for the password; a refusal vetoes it.
      return session_.LogOffRequested() ? TRUE : FALSE;
    case EndUnattendedMessage:
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      // Also after a failed start: a door that did start stops here.
      MainWindowForThreads = nullptr;
      session_.Stop();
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

void TWin32MainWindow::AppendInfoLine(const std::string& ansiLine) {
  const int end = GetWindowTextLengthW(infoMemo_);
  SendMessageW(infoMemo_, EM_SETSEL, end, end);
  const std::wstring text = (end == 0 ? L"" : L"\r\n") + Wide(AnsiToUtf8(ansiLine));
  SendMessageW(infoMemo_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

// Posted so that the running command returns first; the close then goes through WM_CLOSE and its
// check.
void TWin32MainWindow::RequestClose() { PostMessageW(window_, WM_CLOSE, 0, 0); }

bool TWin32MainWindow::Guarded(const std::function<void()>& action) { return RunWin32Guarded(window_, action); }

bool TWin32MainWindow::ShowDialog(TDialogFlow& flow) { return ShowFlowWin32(window_, flow); }

void TWin32MainWindow::ShowMessage(const TFormMessage& message) { ShowWin32Message(window_, message); }

std::string TWin32MainWindow::ApplicationTitle() const { return Win32ApplicationTitle(); }

void EndWin32MainWindowUnattended() {
  if (const HWND window = MainWindowForThreads) PostMessageW(window, EndUnattendedMessage, 0, 0);
}
