#pragma once
// What the Win32 main window shows and does in the context's run mode: the run mode table's title
// and device options, the administrator password of the system settings, and the mode's test
// dialog on the Win32 front.
#include "app/HostContextUnit.h"
#include "win32/Win32MainWindowUnit.h"

TWin32MainMode MainWindowMode(THostContext& context);
