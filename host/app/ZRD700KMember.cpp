// ZRD700KMember: the member-card interface, on the virtual member-card device whose files lie
// in the program folder. Start-up and shutdown run in a fixed order on the main thread: the
// settings and the log first, the device and the main window last, torn down in reverse.
#include <QApplication>

#include <exception>
#include <iostream>
#include <string>

#include "app/HostStartupUnit.h"
#include "app/RunInterfaceUnit.h"
#include "frame/forms/VirtualDeviceOptionsFormUnit.h"
#include "member/VirtualMemberUnit.h"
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
  TVirtualMember member(programFolder, [](const TVirtualDeviceFiles& files) {
    ShowVirtualDeviceOptions(QApplication::activeWindow(), QString::fromUtf8(u8"虚拟会员卡设备"), files);
  });
  try {
    RunMemberInterface(startup.Context, &member);
  } catch (const std::exception& error) {
    // The main window shows its own errors; what reaches here ends the program in order.
    std::cerr << "ZRD700KMember: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
