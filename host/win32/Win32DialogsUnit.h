#pragma once
// The programs' dialogs on the Win32 front: each built from its flow's table, running its flow.
#include <windows.h>

#include "forms/DialogFlowUnit.h"

// Shows the flow's dialog modally over owner (none for a flow that is not owned); true when it
// closed with OK.
bool ShowFlowWin32(HWND owner, TDialogFlow& flow);
