#pragma once
// The virtual member-card device's options dialog: where the device's files lie and the card
// that member.txt holds now. It changes nothing; a person edits the files themselves.
#include <QDialog>
#include <string>

class TVirtualMemberOptionsForm : public QDialog {
  Q_OBJECT

 public:
  // folder: the device's folder, with its trailing separator.
  TVirtualMemberOptionsForm(const std::string& folder, QWidget* owner);
};

// Shows the dialog modally. A null owner centres it on the active window.
void ShowVirtualMemberOptions(QWidget* owner, const std::string& folder);
