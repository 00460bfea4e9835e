#pragma once
// What the two password dialogs share: their font and their entries.
#include <QFont>
#include <QString>

class QLineEdit;
class QWidget;

// "宋体" with a character height of 12 pixels; where that face is missing, the system's
// nearest face stands in.
QFont PasswordFormFont();

// A single-line entry that shows every typed character as "*".
QLineEdit* NewPasswordEdit(const QString& objectName, QWidget* parent);
