#pragma once
#include "HostContext.h"

// Runs the host as the police interface (run mode 2): fills the police device slot when a
// device is given, creates the main window (which starts the request service), runs it until
// it has agreed to close or the program is told to stop, and destroys it (which stops the
// service). Needs a QApplication.
void RunPoliceInterface(THostContext& context, TBasePolice* device);
