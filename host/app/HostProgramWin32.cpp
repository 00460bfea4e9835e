#include "app/HostProgramUnit.h"

#include <windows.h>

#include <exception>
#include <iostream>
#include <string>

#include "app/RunInterfaceUnit.h"
#include "forms/FormMessageUnit.h"
#include "platform/ProgramFolder.h"
#include "platform/ShutdownSignals.h"
#include "win32/Win32FormUnit.h"

namespace {

// The program cannot go on: standard error (where a console has one) and an error box, since a
// front desk's program has no console to read.
int ReportFailure(const char* programName, const std::string& failure) {
  std::cerr << programName << ": " << failure << std::endl;
  SetWin32ApplicationTitle(programName);
  ShowWin32Message(nullptr, ErrorMessage(failure, programName));
  return 1;
}

}  // namespace

int RunHostProgram(int /*argc*/, char* /*argv*/[], const char* programName, const TRunDevice& runDevice) {
  // A console's Ctrl+C and close, and the session's end, end the main window without the
  // password prompt; the ordered shutdown below then runs as after a closed window.
  TShutdownSignals shutdownSignals(RequestShutdown);

  std::string programFolder;
  try {
    programFolder = ProgramFolder();
  } catch (const std::exception& error) {
    // A folder that cannot be found, made, written or trusted: nothing has been read from it.
    return ReportFailure(programName, error.what());
  }
  THostStartup startup(programFolder);
  try {
    runDevice(startup, programFolder);
  } catch (const std::exception& error) {
    // What reaches here ends the program in order.
    return ReportFailure(programName, error.what());
  }
  return 0;
}
