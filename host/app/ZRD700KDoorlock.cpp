// ZRD700KDoorlock: the door lock interface, with the virtual encoder beside the program in the
// door lock device slot. It reads no cards: it starts without the adapter library and its
// scanner engine.
#include <QApplication>

#include "app/HostProgramUnit.h"
#include "app/RunInterfaceUnit.h"
#include "doorlock/VirtualDoorlockUnit.h"
#include "doorlock/forms/VirtualDoorlockOptionsUnit.h"

int main(int argc, char* argv[]) {
  return RunHostProgram(argc, argv, "ZRD700KDoorlock", [](THostStartup& startup, const std::string& programFolder) {
    TVirtualDoorlock encoder(programFolder, [&programFolder] {
      ShowVirtualDoorlockOptions(QApplication::activeWindow(), programFolder);
    });
    RunDoorlockInterface(startup.Context, &encoder);
  });
}
