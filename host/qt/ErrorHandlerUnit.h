#pragma once
// The program's general error handler: an error that escapes a window's or a dialog's action
// is shown in an error message box titled with the application title, and the program goes on.
#include <QString>
#include <functional>

class QWidget;

// The application title: the run mode's title, set when the main window is made, and the
// caption of error message boxes. Main thread only.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

// Shows text in an error message box titled with the application title.
void ShowErrorMessage(QWidget* owner, const QString& text);

// Runs action; an exception escaping it is shown with ShowErrorMessage (its text is in the
// host's encoding). Returns true when action ended normally.
bool RunGuarded(QWidget* owner, const std::function<void()>& action);
