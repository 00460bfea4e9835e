#pragma once
// A form's controls as one table: what each front (Qt, Win32) builds the form from. Captions are
// UTF-8; places and sizes are pixels of the form's client area.
#include <span>
#include <stdexcept>
#include <string_view>

enum class TControlKind {
  Label,
  // A button that does what the form's rules say; Enter in an edit does not press it.
  Button,
  // The default button (Enter); what it does is the form's rule.
  DefaultButton,
  // Closes the form with Cancel (and so does Esc).
  CancelButton,
  // The default button that closes the form with OK by itself.
  CloseButton,
  Edit,
  // An edit that shows every typed character as "*".
  PasswordEdit,
  // An edit that shows a text and takes no typing.
  ReadOnlyEdit,
  CheckBox,
  // A drop-down list that takes no typing, disabled: it only shows the stored choice.
  DisabledDropDownList,
  // A combo box that also takes typed text.
  EditableComboBox,
  // A multi-line edit, no scroll bars.
  Memo,
  // A multi-line text that takes no typing, with a vertical scroll bar.
  ReadOnlyMemo,
  // A disabled, empty multi-line box with a vertical scroll bar.
  DisabledMemo,
  // A picture; Caption names which one (see the pictures of each front).
  Picture,
};

struct TFormControl {
  TControlKind Kind;
  std::string_view Name;
  std::string_view Caption;
  int Left;
  int Top;
  int Width;
  int Height;
  // The entries of a list or combo box, in order.
  std::span<const std::string_view> Items = {};
};

struct TFormFont {
  std::string_view Face;
  int Size;
  // The size is a character height in pixels, not points.
  bool SizeInPixels;
};

enum class TFormPlacement {
  CentredOnScreen,
  CentredOnOwner,
};

struct TFormTable {
  std::string_view Name;
  // Empty where the caption depends on the run (the main window's and the About box's title).
  std::string_view Caption;
  int ClientWidth;
  int ClientHeight;
  TFormFont Font;
  TFormPlacement Placement;
  std::span<const TFormControl> Controls;
};

// The table's control of that name; throws std::out_of_range when it has none.
const TFormControl& ControlOf(const TFormTable& table, std::string_view name);

// The pictures a Picture control names.
inline constexpr std::string_view AboutPictureName = "about";
inline constexpr std::string_view KeyPictureName = "key";
