#pragma once
// A modal Win32 dialog built at run time from a form's table: each control with its name's id,
// caption, place, size and the table's font. It is the form as the form's rules see it; a click
// is forwarded by the control's name. An error a handler raises is shown in an error box titled
// with the application title, never left to the message loop.
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/FormTableUnit.h"
#include "forms/FormViewUnit.h"

// The application title: the caption of error boxes. Main thread only.
void SetWin32ApplicationTitle(const std::string& title);
const std::string& Win32ApplicationTitle();

// Shows the message box modally over owner.
void ShowWin32Message(HWND owner, const TFormMessage& message);

// Runs action; an exception escaping it is shown in an error box over owner. True when action
// ended normally.
bool RunWin32Guarded(HWND owner, const std::function<void()>& action);

class TWin32Form final : public TFormView {
 public:
  // caption: the dialog's caption where the table has none.
  explicit TWin32Form(const TFormTable& table, std::string caption = {});
  ~TWin32Form() override;
  TWin32Form(const TWin32Form&) = delete;
  TWin32Form& operator=(const TWin32Form&) = delete;

  // Runs once the controls exist, before the dialog shows.
  std::function<void(TWin32Form& form)> OnCreate;
  // A click on a button (its name). The default button (Enter) and the cancel button (Esc)
  // arrive here too; CloseButton and CancelButton end the dialog by themselves.
  std::function<void(TWin32Form& form, std::string_view button)> OnClick;

  // Shows the dialog modally over owner; true when it ended with OK.
  bool ShowModal(HWND owner);
  // Ends the dialog from a handler.
  void Close(bool ok);

  std::string Text(std::string_view control) const override;
  void SetText(std::string_view control, std::string_view text) override;
  bool Checked(std::string_view control) const override;
  void Select(std::string_view control, std::optional<std::size_t> item) override;
  void Focus(std::string_view control) override;
  void ShowMessage(const TFormMessage& message) override;
  bool Guarded(const std::function<void()>& action) override;

  HWND Window() const { return window_; }

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Init(HWND window);
  void Command(int id);
  HWND Control(std::string_view name) const;
  int ControlId(std::size_t index) const;

  const TFormTable& table_;
  const std::string caption_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  // Esc and the close box: an only-close-box dialog ignores Esc.
  bool escCloses_ = false;
};

// The form's font at the screen's resolution.
HFONT CreateFormFont(const TFormFont& font);
