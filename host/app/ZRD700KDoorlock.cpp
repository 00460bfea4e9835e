// ZRD700KDoorlock: the door lock interface, with the virtual encoder beside the program in the
// door lock device slot. Start-up and shutdown run as in the police program, from the same host
// code: the settings, the log and the record store first, the encoder and the main window last,
// torn down in reverse. It reads no cards: it starts without the adapter library and its
// scanner engine.
#include <QApplication>

#include <exception>
#include <iostream>
#include <string>

#include "app/HostStartupUnit.h"
#include "app/RunInterfaceUnit.h"
#include "doorlock/VirtualDoorlockUnit.h"
#include "doorlock/forms/VirtualDoorlockOptionsUnit.h"
#include "platform/ProgramFolder.h"
#include "platform/ShutdownSignals.h"

int main(int argc, char* argv[]) {
  // Before any other thread starts, so that every thread inherits the blocked signals and the
  // signal thread alone receives them.
  TShutdownSignals shutdownSignals(RequestShutdown);

  const std::string programFolder = ProgramFolder();
  THostStartup startup(programFolder);
  QApplication application(argc, argv);
  TVirtualDoorlock encoder(programFolder, [&programFolder] {
    ShowVirtualDoorlockOptions(QApplication::activeWindow(), programFolder);
  });
  try {
    RunDoorlockInterface(startup.Context, &encoder);
  } catch (const std::exception& error) {
    // The main window shows its own errors; what reaches here ends the program in order.
    std::cerr << "ZRD700KDoorlock: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
