// ZRD700KMember: the member-card interface, on the device that [MemberOption] Device names in
// Option.ini: the virtual member-card device whose files lie in the program folder (the
// default) or a PC/SC reader. Start-up and shutdown run in a fixed order on the main thread:
// the settings and the log first, the device and the main window last, torn down in reverse.
#include <QApplication>

#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "app/HostStartupUnit.h"
#include "app/MemberDeviceUnit.h"
#include "app/RunInterfaceUnit.h"
#include "platform/ProgramFolder.h"
#include "platform/ShutdownSignals.h"

int main(int argc, char* argv[]) {
  // Before any other thread starts, so that every thread inherits the blocked signals and the
  // signal thread alone receives them. A signal ends the main loop without the password
  // prompt; the ordered shutdown below then runs as after a closed window.
  TShutdownSignals shutdownSignals(RequestShutdown);

  const std::string programFolder = ProgramFolder();
  THostStartup startup(programFolder);
  QApplication application(argc, argv);
  try {
    const std::unique_ptr<TBaseMember> member = CreateMemberDevice(startup.Option, programFolder, startup.LogFile);
    RunMemberInterface(startup.Context, member.get());
  } catch (const std::exception& error) {
    // The main window shows its own errors; what reaches here ends the program in order.
    std::cerr << "ZRD700KMember: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
