#pragma once
// What the main window shows and does in the context's run mode, on either front: the run mode
// table's title, device options and device test, the log, and the record store setting that
// start-up refused.
#include "app/HostContextUnit.h"
#include "forms/MainSessionUnit.h"

TMainSessionMode MainSessionMode(THostContext& context);
