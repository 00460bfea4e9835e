#include "app/HostProgramUnit.h"

#include <QApplication>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string_view>

#include "app/RunInterfaceUnit.h"
#include "frame/forms/MessageBoxUnit.h"
#include "platform/ProgramFolder.h"
#include "platform/ShutdownSignals.h"

namespace {

// Whether an error box can reach someone: a desktop session to show it in. Offscreen or without
// a display nobody would ever close it.
bool HasDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && (std::string_view(platform) == "offscreen" || std::string_view(platform) == "minimal"))
    return false;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* value = std::getenv(name); value != nullptr && value[0] != '\0') return true;
  return false;
}

// The program cannot start: standard error always, an error box where there is a display.
int ReportStartFailure(int argc, char* argv[], const char* programName, const std::string& failure) {
  std::cerr << programName << ": " << failure << std::endl;
  if (HasDisplay()) {
    QApplication application(argc, argv);
    ShowMessageBox(nullptr, QString::fromStdString(failure), QString::fromUtf8(programName), QMessageBox::Critical);
  }
  return 1;
}

}  // namespace

int RunHostProgram(int argc, char* argv[], const char* programName, const TRunDevice& runDevice) {
  // Before any other thread starts, so that every thread inherits the blocked signals and the
  // signal thread alone receives them. A signal ends the main loop without the password
  // prompt; the ordered shutdown below then runs as after a closed window.
  TShutdownSignals shutdownSignals(RequestShutdown);

  std::string programFolder;
  try {
    programFolder = ProgramFolder();
  } catch (const std::exception& error) {
    // A folder that cannot be found, made, written or trusted: nothing has been read from it.
    return ReportStartFailure(argc, argv, programName, error.what());
  }
  THostStartup startup(programFolder);
  QApplication application(argc, argv);
  try {
    runDevice(startup, programFolder);
  } catch (const std::exception& error) {
    // What reaches here ends the program in order.
    std::cerr << programName << ": " << error.what() << "\n";
    return 1;
  }
  return 0;
}
