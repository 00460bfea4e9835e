#pragma once
#include "HostContext.h"

// Runs the host as the police interface (run mode 2): fills the police device slot when a
// device is given, creates the main window (which starts the request service), runs it until
// it has agreed to close or a shutdown is requested, and destroys it (which stops the
// service). Needs a QApplication.
void RunPoliceInterface(THostContext& context, TBasePolice* device);

// Ends the program's main loop without the password prompt, from any thread (a signal's).
// A request that comes before the main loop runs, even during start-up, is kept and acted on.
void RequestShutdown();
