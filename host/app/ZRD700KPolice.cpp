// ZRD700KPolice: the police identity-card interface. Start-up and shutdown run in a fixed
// order on the main thread: the settings and the log first, the reader driver and the main
// window last, torn down in reverse. The adapter library is linked at load time; when it cannot
// start its scanner engine the process ends before main with a message saying why.
#include <QApplication>

#include <exception>
#include <iostream>

#include "app/HostStartupUnit.h"
#include "app/RunInterfaceUnit.h"
#include "platform/ProgramFolder.h"
#include "platform/ShutdownSignals.h"
#include "police/LinkedAdapterUnit.h"
#include "police/ZRD700KPoliceUnit.h"
#include "police/forms/OptionFormUnit.h"

int main(int argc, char* argv[]) {
  // Before any other thread starts, so that every thread inherits the blocked signals and the
  // signal thread alone receives them. A signal ends the main loop without the password
  // prompt; the ordered shutdown below then runs as after a closed window.
  TShutdownSignals shutdownSignals(RequestShutdown);

  THostStartup startup(ProgramFolder());
  QApplication application(argc, argv);
  TLinkedZRD700KAdapter adapter;
  TZRD700KPolice police(startup.LogFile, startup.Option, adapter,
                        [&startup] { ShowReaderOptions(QApplication::activeWindow(), startup.Option); });
  try {
    RunPoliceInterface(startup.Context, &police);
  } catch (const std::exception& error) {
    // The main window shows its own errors; what reaches here ends the program in order.
    std::cerr << "ZRD700KPolice: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
