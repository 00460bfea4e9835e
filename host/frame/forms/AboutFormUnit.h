#pragma once
// The About box: the program's title, version, copyright and maker.
#include <QDialog>

class TAboutForm : public QDialog {
  Q_OBJECT

 public:
  // title: the run mode's title.
  TAboutForm(const QString& title, QWidget* owner);
};

// Shows the About box modally.
void ShowAboutBox(QWidget* owner, const QString& title);
