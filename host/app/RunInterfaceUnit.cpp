#include "app/RunInterfaceUnit.h"

#include <atomic>
#include <mutex>

#include "app/HostServiceUnit.h"
#include "app/MainSessionModeUnit.h"
#include "forms/ProgramFrontUnit.h"

namespace {

std::atomic<bool> ShutdownRequested{false};

// The main window's session that a shutdown request ends, and the record store whose waits it
// cuts short, while the window runs: stopping the request service waits for connection threads,
// and a thread that waits in the store for a locked database must give up for that wait to end
// in time. The shutdown's thread reads them under the lock, so it never touches an object that
// main is still making or already destroying.
std::mutex MainLoopLock;
TMainSession* MainLoopSession = nullptr;
TDoorlockRecordManager* MainLoopRecordStore = nullptr;

class TMainLoopRegistration {
 public:
  TMainLoopRegistration(TMainSession& session, TDoorlockRecordManager& recordStore) {
    const std::lock_guard guard(MainLoopLock);
    MainLoopSession = &session;
    MainLoopRecordStore = &recordStore;
    // A request that came before, even during start-up, is acted on now: no box may open.
    if (ShutdownRequested) {
      recordStore.StopWaiting();
      session.SetUnattended();
    }
  }
  ~TMainLoopRegistration() {
    const std::lock_guard guard(MainLoopLock);
    MainLoopSession = nullptr;
    MainLoopRecordStore = nullptr;
  }
  TMainLoopRegistration(const TMainLoopRegistration&) = delete;
  TMainLoopRegistration& operator=(const TMainLoopRegistration&) = delete;
};

}  // namespace

void RunDoorlockInterface(THostContext& context, TBaseDoorlock* device, std::chrono::milliseconds stopWait) {
  context.RunMode = TRunMode::Doorlock;
  if (device != nullptr) context.DoorlockDevice = device;
  RunMainWindow(context, stopWait);
}

void RunMemberInterface(THostContext& context, TBaseMember* device, std::chrono::milliseconds stopWait) {
  context.RunMode = TRunMode::Member;
  if (device != nullptr) context.MemberDevice = device;
  RunMainWindow(context, stopWait);
}

void RunPoliceInterface(THostContext& context, TBasePolice* device, std::chrono::milliseconds stopWait) {
  context.RunMode = TRunMode::Police;
  if (device != nullptr) context.PoliceDevice = device;
  RunMainWindow(context, stopWait);
}

void RunMainWindow(THostContext& context, std::chrono::milliseconds stopWait) {
  TProgramFront& front = ProgramFront();
  // Both outlive the window: its connections may still use the device after the stop wait.
  THostService service(context, front.ProgramName(), stopWait);
  TMainSession session(MainSessionMode(context), service, context.SysOption);
  const TMainLoopRegistration registration(session, context.RecordStore);
  front.Run(session);
}

void RequestShutdown() {
  ShutdownRequested = true;
  const std::lock_guard guard(MainLoopLock);
  if (MainLoopRecordStore != nullptr) MainLoopRecordStore->StopWaiting();
  if (MainLoopSession != nullptr) {
    MainLoopSession->SetUnattended();
    ProgramFront().EndUnattended();
  }
}
