// ZRD700KMember: the member-card interface, on the virtual member-card device whose files lie
// in the program folder. It reads no cards: it starts without the adapter library and its
// scanner engine.
#include <QApplication>

#include "app/HostProgramUnit.h"
#include "app/RunInterfaceUnit.h"
#include "member/VirtualMemberUnit.h"
#include "member/forms/VirtualMemberOptionsUnit.h"

int main(int argc, char* argv[]) {
  return RunHostProgram(argc, argv, "ZRD700KMember", [](THostStartup& startup, const std::string& programFolder) {
    TVirtualMember member(programFolder,
                          [programFolder] { ShowVirtualMemberOptions(QApplication::activeWindow(), programFolder); });
    RunMemberInterface(startup.Context, &member);
  });
}
