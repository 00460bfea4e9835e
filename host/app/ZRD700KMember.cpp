// ZRD700KMember: the member-card interface, on the device that [MemberOption] Device names in
// Option.ini: the virtual member-card device whose files lie in the program folder (the
// default) or a PC/SC reader. It reads no identity cards: it starts without the adapter library
// and its scanner engine.
#include <memory>

#include "app/HostProgramUnit.h"
#include "app/MemberDeviceUnit.h"
#include "app/RunInterfaceUnit.h"

int main(int argc, char* argv[]) {
  return RunHostProgram(argc, argv, "ZRD700KMember", [](THostStartup& startup, const std::string& programFolder) {
    const std::unique_ptr<TBaseMember> member = CreateMemberDevice(startup.Option, programFolder, startup.LogFile);
    RunMemberInterface(startup.Context, member.get());
  });
}
