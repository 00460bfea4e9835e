#pragma once
// The options dialog of a virtual device: the folder that holds the device's files and the card
// file as it stands, read when the dialog opens. It changes nothing; a person edits the files.
#include <QDialog>
#include <QString>

class TVirtualDeviceFiles;

class TVirtualDeviceOptionsForm : public QDialog {
  Q_OBJECT

 public:
  // title: the device's name, the dialog's caption.
  TVirtualDeviceOptionsForm(const QString& title, const TVirtualDeviceFiles& files, QWidget* owner);
};

// Shows the dialog modally. A null owner centres it on the active window.
void ShowVirtualDeviceOptions(QWidget* owner, const QString& title, const TVirtualDeviceFiles& files);
