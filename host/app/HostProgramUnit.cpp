#include "app/HostProgramUnit.h"

#include <exception>
#include <iostream>

#include "app/RunInterfaceUnit.h"
#include "forms/ProgramFrontUnit.h"
#include "platform/DescriptorLimit.h"
#include "platform/ProgramFolder.h"
#include "platform/ShutdownSignals.h"

int RunHostProgram(int argc, char* argv[], const char* programName, const TRunDevice& runDevice) {
  // Before any other thread starts, so that every thread inherits the blocked signals and the
  // signal thread alone receives them (on Windows: a console's Ctrl+C and close, and the
  // session's end). A request ends the main loop without the password prompt; the ordered
  // shutdown below then runs as after a closed window.
  TShutdownSignals shutdownSignals(RequestShutdown);
  // Every connection takes a descriptor: idle peers must not use up a desktop session's default.
  RaiseOpenFileLimit();
  TProgramFront& front = ProgramFront();

  std::string programFolder;
  try {
    programFolder = ProgramFolder();
  } catch (const std::exception& error) {
    // A folder that cannot be found, made, written or trusted: nothing has been read from it.
    std::cerr << programName << ": " << error.what() << std::endl;
    front.ShowStartFailure(argc, argv, programName, error.what());
    return 1;
  }
  THostStartup startup(programFolder);
  return front.RunApplication(argc, argv, [&] {
    try {
      runDevice(startup, programFolder);
    } catch (const std::exception& error) {
      // What reaches here ends the program in order.
      std::cerr << programName << ": " << error.what() << std::endl;
      front.ShowRunFailure(programName, error.what());
      return 1;
    }
    return 0;
  });
}
