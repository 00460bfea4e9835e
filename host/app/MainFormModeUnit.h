#pragma once
// What the Qt main window shows and does in the context's run mode: the run mode table's title and
// device options, and the mode's test dialog on the Qt front.
#include "app/HostContextUnit.h"
#include "frame/forms/MainFormUnit.h"

TMainFormMode MainFormMode(THostContext& context);
