#include "win32/Win32FormUnit.h"

#include <commctrl.h>

#include <exception>
#include <stdexcept>

#include "win32/Win32PicturesUnit.h"
#include "win32/Win32TextUnit.h"

namespace {

// Ids of ordinary controls start well above IDOK (1) and IDCANCEL (2), so no table index can
// collide with them.
constexpr int FirstControlId = 100;
constexpr DWORD DialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD DialogExStyle = WS_EX_DLGMODALFRAME;

std::string& ApplicationTitle() {
  static std::string title;
  return title;
}

UINT BoxIcon(TMessageIcon icon) {
  switch (icon) {
    case TMessageIcon::Information:
      return MB_ICONINFORMATION;
    case TMessageIcon::Warning:
      return MB_ICONWARNING;
    case TMessageIcon::Error:
      return MB_ICONERROR;
    case TMessageIcon::None:
      break;
  }
  return 0;
}

struct TWindowClass {
  const wchar_t* Name;
  DWORD Style;
  DWORD ExStyle;
};

// DefaultButton and CloseButton share a style, as do Button and CancelButton; ControlId and
// Command set them apart. Labels, pictures and the disabled kinds get no WS_TABSTOP, so Tab passes
// them by.
TWindowClass ClassOf(TControlKind kind) {
  constexpr DWORD child = WS_CHILD | WS_VISIBLE;
  switch (kind) {
    case TControlKind::Label:
      return {L"STATIC", child | SS_LEFT, 0};
    case TControlKind::Button:
    case TControlKind::CancelButton:
      return {L"BUTTON", child | WS_TABSTOP | BS_PUSHBUTTON, 0};
    case TControlKind::DefaultButton:
    case TControlKind::CloseButton:
      return {L"BUTTON", child | WS_TABSTOP | BS_DEFPUSHBUTTON, 0};
    case TControlKind::Edit:
      return {L"EDIT", child | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case TControlKind::PasswordEdit:
      return {L"EDIT", child | WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, WS_EX_CLIENTEDGE};
    case TControlKind::ReadOnlyEdit:
      return {L"EDIT", child | WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY, WS_EX_CLIENTEDGE};
    case TControlKind::CheckBox:
      return {L"BUTTON", child | WS_TABSTOP | BS_AUTOCHECKBOX, 0};
    case TControlKind::DisabledDropDownList:
      return {L"COMBOBOX", child | WS_DISABLED | WS_VSCROLL | CBS_DROPDOWNLIST, 0};
    case TControlKind::EditableComboBox:
      return {L"COMBOBOX", child | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0};
    case TControlKind::Memo:
      return {L"EDIT", child | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, WS_EX_CLIENTEDGE};
    case TControlKind::ReadOnlyMemo:
      return {L"EDIT", child | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY, WS_EX_CLIENTEDGE};
    case TControlKind::DisabledMemo:
      return {L"EDIT", child | WS_DISABLED | WS_VSCROLL | ES_MULTILINE | ES_READONLY, WS_EX_CLIENTEDGE};
    case TControlKind::Picture:
      return {L"STATIC", child | SS_ICON | SS_CENTERIMAGE | SS_REALSIZECONTROL, 0};
  }
  throw std::logic_error("unknown control kind");
}

bool IsList(TControlKind kind) {
  return kind == TControlKind::DisabledDropDownList || kind == TControlKind::EditableComboBox;
}

bool IsMemo(TControlKind kind) {
  return kind == TControlKind::Memo || kind == TControlKind::ReadOnlyMemo || kind == TControlKind::DisabledMemo;
}

std::wstring WindowText(HWND window) {
  // One character more than the length makes room for the terminator, which the returned count
  // leaves out: "abc" gives a buffer of 4, then a text of 3. A window without text gives an empty
  // string.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

void CentreWindow(HWND window, HWND owner, TFormPlacement placement) {
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (placement == TFormPlacement::CentredOnOwner && owner != nullptr) GetWindowRect(owner, &area);
  RECT own;
  GetWindowRect(window, &own);
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  // An owner spanning 100 to 900 and a dialog 300 wide give a left edge of 100 + (800 - 300) / 2 =
  // 350.
  SetWindowPos(window, nullptr, area.left + (area.right - area.left - width) / 2,
               area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

}  // namespace

void SetWin32ApplicationTitle(const std::string& title) { ApplicationTitle() = title; }

const std::string& Win32ApplicationTitle() { return ApplicationTitle(); }

void ShowWin32Message(HWND owner, const TFormMessage& message) {
  MessageBoxW(owner, Wide(message.Text).c_str(), Wide(message.Caption).c_str(), MB_OK | BoxIcon(message.Icon));
}

bool RunWin32Guarded(HWND owner, const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const std::exception& error) {
    ShowWin32Message(owner, ErrorMessage(error.what(), Win32ApplicationTitle()));
  } catch (...) {
    // An exception must never cross the message loop.
    ShowWin32Message(owner, ErrorMessage("Unknown error", Win32ApplicationTitle()));
  }
  return false;
}

HFONT CreateFormFont(const TFormFont& font) {
  int height = -font.Size;
  if (!font.SizeInPixels) {
    HDC screen = GetDC(nullptr);
    // Points to pixels, 72 points to the inch: 9 points at 96 dots per inch give 12. The negative
    // sign asks for the height of the characters rather than of the line cell.
    height = -MulDiv(font.Size, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
  }
  return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Wide(font.Face).c_str());
}

TWin32Form::TWin32Form(const TFormTable& table, std::string caption) : table_(table), caption_(std::move(caption)) {
  for (const TFormControl& control : table_.Controls)
    if (control.Kind == TControlKind::CancelButton || control.Kind == TControlKind::CloseButton) escCloses_ = true;
}

TWin32Form::~TWin32Form() {
  // ShowModal has returned by now and the controls are gone, so nothing uses the font any more.
  if (font_ != nullptr) DeleteObject(font_);
}

// The dialog manager sends IDCANCEL for Esc, and IDOK for Enter where no other button is the
// default, so these ids route the keys to the buttons. Lookups go by id, which leaves a table room
// for one default or close button and one cancel button.
int TWin32Form::ControlId(std::size_t index) const {
  switch (table_.Controls[index].Kind) {
    case TControlKind::DefaultButton:
    case TControlKind::CloseButton:
      return IDOK;
    case TControlKind::CancelButton:
      return IDCANCEL;
    default:
      return FirstControlId + static_cast<int>(index);
  }
}

bool TWin32Form::ShowModal(HWND owner) {
  // An empty template: the controls are made from the table when the dialog starts.
  alignas(4) WORD dialogTemplate[16] = {};
  // The DLGTEMPLATE takes 18 bytes and the menu, class and title words after it 6 more, within the
  // 32 bytes here. Left zero, they mean no controls, no menu, the standard class and no title.
  auto* header = reinterpret_cast<DLGTEMPLATE*>(dialogTemplate);
  header->style = DialogStyle;
  header->dwExtendedStyle = DialogExStyle;
  const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), header, owner, DialogProc,
                                                 reinterpret_cast<LPARAM>(this));
  window_ = nullptr;
  // A dialog that could not be started returns 0 or -1, which counts as not OK.
  return result == IDOK;
}

// EndDialog only marks the dialog as ended; it is destroyed after the handler has returned, so the
// rest of the handler may still use the form.
void TWin32Form::Close(bool ok) { EndDialog(window_, ok ? IDOK : IDCANCEL); }

INT_PTR CALLBACK TWin32Form::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // Kept with the window for the messages that follow; those sent before WM_INITDIALOG find null
    // and get the default handling.
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    auto* form = reinterpret_cast<TWin32Form*>(lParam);
    form->Init(window);
    // The focus was set by OnCreate where it chose to.
    return GetFocus() == nullptr ? TRUE : FALSE;
  }
  auto* form = reinterpret_cast<TWin32Form*>(GetWindowLongPtrW(window, DWLP_USER));
  if (form == nullptr) return FALSE;
  switch (message) {
    case WM_COMMAND:
      // BN_CLICKED is 0, which the commands for Enter and Esc carry too, so all three reach
      // Command; change and focus notifications of edits are dropped.
      if (HIWORD(wParam) == BN_CLICKED) form->Command(LOWORD(wParam));
      return TRUE;
    case WM_CLOSE:
      // Ended here without OnClick, so the close box works also where Esc is ignored.
      EndDialog(window, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

void TWin32Form::Init(HWND window) {
  window_ = window;
  SetWindowTextW(window, Wide(table_.Caption.empty() ? caption_ : std::string(table_.Caption)).c_str());
  SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(ProgramIcon()));
  font_ = CreateFormFont(table_.Font);
  // The table gives the client area; caption and frame are added to get the outer size. It has to
  // be set before CentreWindow, which measures the window.
  RECT frame{0, 0, table_.ClientWidth, table_.ClientHeight};
  AdjustWindowRectEx(&frame, DialogStyle, FALSE, DialogExStyle);
  SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
  CentreWindow(window, GetWindow(window, GW_OWNER), table_.Placement);

  for (std::size_t index = 0; index < table_.Controls.size(); ++index) {
    const TFormControl& control = table_.Controls[index];
    const TWindowClass windowClass = ClassOf(control.Kind);
    // A combo box's height includes its drop-down list.
    const int height = IsList(control.Kind) ? control.Height * 8 : control.Height;
    // A picture's caption names the image for PictureIcon. It is kept out of the window text,
    // which an SS_ICON control would take for a resource name.
    HWND child = CreateWindowExW(windowClass.ExStyle, windowClass.Name,
                                 control.Kind == TControlKind::Picture ? L"" : Wide(control.Caption).c_str(),
                                 windowClass.Style, control.Left, control.Top, control.Width, height, window,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(index))), nullptr, nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    if (control.Kind == TControlKind::PasswordEdit) SendMessageW(child, EM_SETPASSWORDCHAR, L'*', 0);
    if (control.Kind == TControlKind::Picture)
      SendMessageW(child, STM_SETICON, reinterpret_cast<WPARAM>(PictureIcon(control.Caption)), 0);
    for (std::string_view item : control.Items)
      SendMessageW(child, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
  }
  if (OnCreate) RunWin32Guarded(window, [this] { OnCreate(*this); });
}

void TWin32Form::Command(int id) {
  for (std::size_t index = 0; index < table_.Controls.size(); ++index) {
    if (ControlId(index) != id) continue;
    const TFormControl& control = table_.Controls[index];
    if (control.Kind == TControlKind::Label || control.Kind == TControlKind::CheckBox) return;
    if (OnClick) RunWin32Guarded(window_, [this, &control] { OnClick(*this, control.Name); });
    // Reached also when OnClick threw, since the guard has caught it: these two kinds end the
    // dialog either way.
    if (control.Kind == TControlKind::CloseButton) EndDialog(window_, IDOK);
    if (control.Kind == TControlKind::CancelButton) EndDialog(window_, IDCANCEL);
    return;
  }
  // Esc with no cancel button of the table.
  if (id == IDCANCEL && escCloses_) EndDialog(window_, IDCANCEL);
}

// An unknown name throws out_of_range; raised in a handler, it turns up as an error box.
HWND TWin32Form::Control(std::string_view name) const {
  for (std::size_t index = 0; index < table_.Controls.size(); ++index)
    if (table_.Controls[index].Name == name) return GetDlgItem(window_, ControlId(index));
  throw std::out_of_range("form has no control " + std::string(name));
}

std::string TWin32Form::Text(std::string_view control) const { return Utf8(WindowText(Control(control))); }

void TWin32Form::SetText(std::string_view control, std::string_view text) {
  const TFormControl& entry = ControlOf(table_, control);
  std::wstring wide = Wide(text);
  // A multi-line edit control breaks lines at CR LF, not at a lone LF.
  if (IsMemo(entry.Kind)) wide = WithCrLf(wide);
  SetWindowTextW(Control(control), wide.c_str());
}

bool TWin32Form::Checked(std::string_view control) const {
  return SendMessageW(Control(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TWin32Form::Select(std::string_view control, std::optional<std::size_t> item) {
  SendMessageW(Control(control), CB_SETCURSEL, item ? static_cast<WPARAM>(*item) : static_cast<WPARAM>(-1), 0);
}

void TWin32Form::Focus(std::string_view control) {
  // Unlike SetFocus, WM_NEXTDLGCTL keeps the default button in step and selects an edit's text, so
  // that typing replaces a refused entry.
  SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(control)), TRUE);
}

void TWin32Form::ShowMessage(const TFormMessage& message) { ShowWin32Message(window_, message); }

bool TWin32Form::Guarded(const std::function<void()>& action) { return RunWin32Guarded(window_, action); }
