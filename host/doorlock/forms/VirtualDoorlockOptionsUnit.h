#pragma once
// The virtual encoder's options dialog: shows the folder that holds the encoder's files and the
// card that lies on the encoder (encoder.txt), read when the dialog opens. Nothing is changed.
#include <QDialog>
#include <string>

class TVirtualDoorlockOptionsForm : public QDialog {
  Q_OBJECT

 public:
  TVirtualDoorlockOptionsForm(const std::string& folder, QWidget* owner);
};

// Shows the dialog modally. A null owner centres it on the active window.
void ShowVirtualDoorlockOptions(QWidget* owner, const std::string& folder);
