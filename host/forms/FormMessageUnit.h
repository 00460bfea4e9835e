#pragma once
// A message box as a form's rules say it: text, caption and icon (UTF-8), one OK button.
#include <string>
#include <utility>

enum class TMessageIcon {
  None,
  Information,
  Warning,
  Error,
};

struct TFormMessage {
  std::string Text;
  std::string Caption;
  TMessageIcon Icon;

  bool operator==(const TFormMessage&) const = default;
};

// The caption of the program's user messages.
inline constexpr const char* HintCaption = "提示";

// An error that escaped a window's or a dialog's action: shown titled with the application title.
inline TFormMessage ErrorMessage(std::string text, std::string applicationTitle) {
  return {std::move(text), std::move(applicationTitle), TMessageIcon::Error};
}
