#pragma once
// The About box: the program's title, version, copyright and maker.
#include <QDialog>

class TAboutForm : public QDialog {
  Q_OBJECT

 public:
  TAboutForm(int runMode, QWidget* owner);
};

// Shows the About box modally.
void ShowAboutBox(QWidget* owner, int runMode);
