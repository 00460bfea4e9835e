#pragma once
// The program's message boxes: modal, with the program's icon, one OK button, the text always
// shown as plain text (a guest's XML or an error text must never be taken for markup).
#include <QMessageBox>
#include <QString>

class QWidget;

void ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, QMessageBox::Icon icon);
