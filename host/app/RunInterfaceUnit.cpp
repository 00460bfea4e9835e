/*
 * Each function sets the run mode and the device slot before RunMainWindow, which builds the
 * window and the request service from the context and returns only after the window has closed.
 * The caller keeps ownership of the device.
 */
#include "app/RunInterfaceUnit.h"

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
