// ZRD700KPolice: the police identity-card interface, on the reader driver. The adapter library is
// linked at load time; when it cannot start its scanner engine the process ends before main with
// a message saying why.
#include "app/DeviceDialogsUnit.h"
#include "app/HostProgramUnit.h"
#include "app/RunInterfaceUnit.h"
#include "police/LinkedAdapterUnit.h"
#include "police/ZRD700KPoliceUnit.h"

int main(int argc, char* argv[]) {
  return RunHostProgram(argc, argv, "ZRD700KPolice", [](THostStartup& startup, const std::string&) {
    TLinkedZRD700KAdapter adapter;
    TZRD700KPolice police(startup.LogFile, startup.Option, adapter,
                          [&startup] { ShowReaderOptionsDialog(startup.Option); });
    RunPoliceInterface(startup.Context, &police);
  });
}
