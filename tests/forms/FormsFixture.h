#pragma once
// What the form tests share: a host context over a temporary folder, with a police device
// that a test scripts, and a PMS's exchange over TCP.
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/HostContextUnit.h"
#include "app/HostServiceUnit.h"
#include "app/MainSessionModeUnit.h"
#include "qt/MainFormUnit.h"
#include "FakePolice.h"
#include "PmsTestClient.h"
#include "TempFolder.h"

// Option.ini (written first when iniText is given, CR LF lines) and the log in a temporary
// folder.
struct THost {
  explicit THost(const std::string& iniText = {});

  // Sets the listening ports to 0 in memory, so that the system picks free ones.
  void UseFreePorts();

  std::string IniPath() const { return (Folder / "Option.ini").string(); }

  TTempFolder Folder;
  TOption Option;
  TSysOption SysOption;
  TLogFile LogFile;
  // Not connected: a test that uses it connects it to a Client.mdb of its own.
  TDoorlockRecordManager RecordStore{LogFile};
  TFakePolice Police;
  THostContext Context;
  // The request service a main window of the context starts and stops.
  THostService Service{Context, "ZRD700KTest"};
};

// Each dialog as the programs show it: its flow in the Qt front's flow dialog.
bool CheckAdminPassword(QWidget* owner, TSysOption& sysOption);
void ShowChangePasswordDialog(QWidget* owner, TSysOption& sysOption);
// Without an owner, centred on the screen.
void ShowDoorlockTestForm(TBaseDoorlock& device, TDoorlockRecordManager& store, const TSysOption& sysOption);
void ShowMemberTestForm(QWidget* owner, TBaseMember& device);

// Text in the host's encoding, from a UTF-8 literal.
std::string Ansi(std::u8string_view text);
QString Ui(std::u8string_view text);

// The form's control of that object name; ends the test run when there is none.
template <typename T>
T* Child(QWidget& form, const char* name) {
  T* child = form.findChild<T*>(name);
  if (child == nullptr) qFatal("no control %s", name);
  return child;
}
