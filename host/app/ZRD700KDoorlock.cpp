// ZRD700KDoorlock: the door lock interface, with the virtual encoder beside the program in the
// door lock device slot. It reads no cards: it starts without the adapter library and its
// scanner engine.
#include "app/DeviceDialogsUnit.h"
#include "app/HostProgramUnit.h"
#include "app/RunInterfaceUnit.h"
#include "doorlock/VirtualDoorlockUnit.h"

int main(int argc, char* argv[]) {
  return RunHostProgram(argc, argv, "ZRD700KDoorlock", [](THostStartup& startup, const std::string& programFolder) {
    startup.ConnectRecordStore();
    TVirtualDoorlock encoder(programFolder, [](const TVirtualDeviceFiles& files) {
      ShowVirtualDeviceOptionsDialog(u8"虚拟发卡器", files);
    });
    RunDoorlockInterface(startup.Context, &encoder);
  });
}
