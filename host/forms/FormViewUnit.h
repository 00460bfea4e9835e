#pragma once
// A shown form as its rules see it: its controls by the names of its table, texts in UTF-8.
// Each front implements it once over its own controls.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "forms/FormMessageUnit.h"

class TFormView {
 public:
  virtual ~TFormView() = default;
  // The text of an edit, or the current text of a list or combo box.
  virtual std::string Text(std::string_view control) const = 0;
  virtual void SetText(std::string_view control, std::string_view text) = 0;
  virtual bool Checked(std::string_view control) const = 0;
  // Selects a list's entry by its index; none selects nothing (the list shows empty).
  virtual void Select(std::string_view control, std::optional<std::size_t> item) = 0;
  virtual void Focus(std::string_view control) = 0;
  // Shows the message box modally over the form.
  virtual void ShowMessage(const TFormMessage& message) = 0;
  // Runs action; an error it raises is shown in the program's error box over the form (its text
  // in the host's encoding). True when action ended normally.
  virtual bool Guarded(const std::function<void()>& action) = 0;
};
