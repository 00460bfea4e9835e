#pragma once
// The forms' rules and flows as a test sees them: a form without any toolkit.
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "forms/FormViewUnit.h"

// A shown form as a map of texts; what it was asked to show is kept in order.
class TFakeView final : public TFormView {
 public:
  std::string Text(std::string_view control) const override {
    const auto found = Texts.find(std::string(control));
    if (found == Texts.end()) throw std::out_of_range("no control " + std::string(control));
    return found->second;
  }
  void SetText(std::string_view control, std::string_view text) override { Texts[std::string(control)] = text; }
  bool Checked(std::string_view control) const override { return CheckedBoxes.contains(std::string(control)); }
  void Select(std::string_view control, std::optional<std::size_t> item) override {
    Selected[std::string(control)] = item;
  }
  void Focus(std::string_view control) override { Focused = control; }
  void ShowMessage(const TFormMessage& message) override { Messages.push_back(message); }
  bool Guarded(const std::function<void()>& action) override {
    try {
      action();
      return true;
    } catch (const std::exception& error) {
      Errors.push_back(error.what());
      return false;
    }
  }

  std::map<std::string, std::string> Texts;
  std::set<std::string> CheckedBoxes;
  std::map<std::string, std::optional<std::size_t>> Selected;
  std::string Focused;
  std::vector<TFormMessage> Messages;
  // The texts of the errors shown in the program's error box, in order.
  std::vector<std::string> Errors;
};
