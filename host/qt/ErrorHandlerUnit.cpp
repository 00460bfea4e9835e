#include "qt/ErrorHandlerUnit.h"

#include <exception>

#include "qt/FormTextUnit.h"
#include "qt/MessageBoxUnit.h"

namespace {

// Kept apart from Qt's application display name, which the desktop would append to the caption
// of every window and dialog.
QString& Title() {
  static QString title;
  return title;
}

}  // namespace

void SetApplicationTitle(const QString& title) { Title() = title; }

QString ApplicationTitle() { return Title(); }

void ShowErrorMessage(QWidget* owner, const QString& text) {
  ShowMessageBox(owner, text, ApplicationTitle(), QMessageBox::Critical);
}

bool RunGuarded(QWidget* owner, const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const std::exception& error) {
    ShowErrorMessage(owner, AnsiToQString(error.what()));
  } catch (...) {
    // An exception must never cross the event loop: Qt cannot unwind through it.
    ShowErrorMessage(owner, QStringLiteral("Unknown error"));
  }
  return false;
}
