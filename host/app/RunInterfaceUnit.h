#pragma once
// Runs the host in a run mode: fills the mode's device slot, creates the main window (which
// starts the request service), runs it until it has agreed to close or a shutdown is
// requested, and destroys it (which stops the service). It runs inside the front's application
// object (ProgramFront's RunApplication; on Linux a QApplication).
#include <chrono>

#include "app/HostContextUnit.h"
#include "service/RequestServiceUnit.h"

// Run mode 2: stores device in the police device slot when one is given (none leaves the slot
// as it was). stopWait: how long stopping the request service waits for connection threads.
void RunPoliceInterface(THostContext& context, TBasePolice* device,
                        std::chrono::milliseconds stopWait = StopWait);

// Run mode 1: the door lock interface, on the door lock device slot.
void RunDoorlockInterface(THostContext& context, TBaseDoorlock* device,
                          std::chrono::milliseconds stopWait = StopWait);

// Run mode 3: the member-card interface, on the member device slot.
void RunMemberInterface(THostContext& context, TBaseMember* device, std::chrono::milliseconds stopWait = StopWait);

// Ends the program's main loop without the password prompt, from any thread (a signal's).
// A request that comes before the main loop runs, even during start-up, is kept and acted on.
void RequestShutdown();

// What the three above share: the request service and the main window's session of the
// context's run mode, the main window run on the program's front (ProgramFront) until it has
// closed.
void RunMainWindow(THostContext& context, std::chrono::milliseconds stopWait);
