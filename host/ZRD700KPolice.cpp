// ZRD700KPolice: the police identity-card interface. Start-up and shutdown run in a fixed
// order on the main thread: the settings and the log first, the reader driver and the main
// window last, torn down in reverse. The adapter library is linked at load time; when it cannot
// start its scanner engine the process ends before main with a message saying why.
#include <QApplication>

#include <exception>
#include <iostream>
#include <string>

#include "HostContext.h"
#include "RunPoliceInterfaceUnit.h"
#include "frame/LogFileUnit.h"
#include "frame/OptionUnit.h"
#include "frame/SysOptionUnit.h"
#include "platform/DateTimeUnit.h"
#include "platform/ProgramFolder.h"
#include "platform/ShutdownSignals.h"
#include "police/OptionFormUnit.h"
#include "police/ZRD700KPoliceUnit.h"
#include "police/ZRD_700K.h"

int main(int argc, char* argv[]) {
  // Before any other thread starts, so that every thread inherits the blocked signals and the
  // signal thread alone receives them. A signal ends the main loop without the password
  // prompt; the ordered shutdown below then runs as after a closed window.
  TShutdownSignals shutdownSignals(RequestShutdown);

  const std::string programFolder = ProgramFolder();
  TOption option(programFolder + "Option.ini");
  option.Load();
  // The log is named after the day of start-up and keeps that name past midnight.
  TLogFile logFile(programFolder + FormatDateTime("yyyymmdd", LocalNow()) + ".LOG");
  TSysOption sysOption(programFolder + "Option.ini");
  sysOption.Load();

  QApplication application(argc, argv);
  THostContext context{.SysOption = sysOption, .Option = option, .LogFile = logFile};
  TZRD700KPolice police(logFile, option, ZRD700KAdapterFunctions(),
                        [&option] { ShowReaderOptions(QApplication::activeWindow(), option); });
  try {
    RunPoliceInterface(context, &police);
  } catch (const std::exception& error) {
    // The main window shows its own errors; what reaches here ends the program in order.
    std::cerr << "ZRD700KPolice: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
