#pragma once
// The Qt front of the UI-free form tables and rules: a dialog built from its table, the form as
// its rules see it, and their message boxes.
#include <QString>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "forms/FormMessageUnit.h"
#include "forms/FormTableUnit.h"
#include "forms/FormViewUnit.h"

class QDialog;
class QFont;
class QWidget;

QString Ui(std::string_view utf8);
std::string Utf8(const QString& text);

QFont FormFont(const TFormFont& font);

// Creates the controls of the table on parent, each with its object name, caption, place and size.
void BuildControls(QWidget* parent, std::span<const TFormControl> controls);

// Gives the dialog the table's name, caption (or caption when the table has none), font, fixed
// client size and placement, the dialog border, and its controls.
void BuildDialog(QDialog* dialog, const TFormTable& table, const QString& caption = {});

// Moves the window to the centre of the primary screen.
void CentreOnScreen(QWidget* window);

// Shows the message box modally over owner.
void ShowFormMessage(QWidget* owner, const TFormMessage& message);

// The controls of a Qt form, found by their object names.
class TQtFormView final : public TFormView {
 public:
  explicit TQtFormView(QWidget& form) : form_(form) {}

  std::string Text(std::string_view control) const override;
  void SetText(std::string_view control, std::string_view text) override;
  bool Checked(std::string_view control) const override;
  void Select(std::string_view control, std::optional<std::size_t> item) override;
  void Focus(std::string_view control) override;
  void ShowMessage(const TFormMessage& message) override;
  bool Guarded(const std::function<void()>& action) override;

 private:
  QWidget* Control(std::string_view name) const;

  QWidget& form_;
};
