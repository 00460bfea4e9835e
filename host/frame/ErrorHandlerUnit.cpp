#include "frame/ErrorHandlerUnit.h"

#include <QGuiApplication>
#include <exception>

#include "frame/FormTextUnit.h"
#include "frame/MessageBoxUnit.h"

void ShowErrorMessage(QWidget* owner, const QString& text) {
  ShowMessageBox(owner, text, QGuiApplication::applicationDisplayName(), QMessageBox::Critical);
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
