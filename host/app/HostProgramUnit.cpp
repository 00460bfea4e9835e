#include "app/HostProgramUnit.h"

#include <QApplication>

#include <exception>
#include <iostream>

#include "app/RunInterfaceUnit.h"
#include "platform/ProgramFolder.h"
#include "platform/ShutdownSignals.h"

int RunHostProgram(int argc, char* argv[], const char* programName, const TRunDevice& runDevice) {
  // Before any other thread starts, so that every thread inherits the blocked signals and the
  // signal thread alone receives them. A signal ends the main loop without the password
  // prompt; the ordered shutdown below then runs as after a closed window.
  TShutdownSignals shutdownSignals(RequestShutdown);

  const std::string programFolder = ProgramFolder();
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
