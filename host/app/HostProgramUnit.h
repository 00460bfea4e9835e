#pragma once
// What every program's main does, in a fixed order on the main thread: the termination signals
// first, then the settings, the log and the record store, the application object, and last the
// program's own device and main window; torn down in reverse.
#include <functional>
#include <string>

#include "app/HostStartupUnit.h"

// Makes the program's device and runs the main window on it (a Run*Interface). programFolder:
// with its trailing separator; every file lies in it.
using TRunDevice = std::function<void(THostStartup& startup, const std::string& programFolder)>;

// The program's exit status: 0 after an ordered shutdown, 1 when its folder cannot be found, made,
// written or trusted (said on standard error and, where there is a display, in an error box) or
// when runDevice throws (the error is written to standard error after the program's name, and on
// Windows, where a window program has no console, also in an error box; the main window shows its
// own errors).
int RunHostProgram(int argc, char* argv[], const char* programName, const TRunDevice& runDevice);
