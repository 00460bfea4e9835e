#pragma once
// One table of what differs between the run modes: the title, the listening port settings, the
// request service's start line, the request handler, the card photo the web door shows, and the
// device's options behind the main window's Options. Adding a mode is one entry here, its test
// dialog on each front (MainFormModeUnit, MainWindowModeWin32) and a folder of its own. No
// user-interface toolkit here.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/HostContextUnit.h"
#include "service/MessageHandlerUnit.h"

struct TRunModeEntry {
  TRunMode Mode;
  std::u8string_view Title;
  int32_t TSysOption::*PortNo;
  // The web door's port; 0 there: no web door.
  int32_t TSysOption::*WebPortNo;
  std::u8string_view StartLine;
  // The card photo of a recent read that the web door shows; none: the mode has no photo.
  std::optional<std::string> (*Photo)(THostContext& context);
  // The mode's handler for one connection, on the mode's device slot (which may be empty).
  std::unique_ptr<TMessageHandler> (*NewHandler)(THostContext& context);
  // The device as its last card call left it, for the web door's status; unknown when the mode's
  // device slot is empty.
  TDeviceSeen (*LastSeen)(THostContext& context);
  // The device's own options; nothing when the mode's device slot is empty.
  void (*ShowOptions)(THostContext& context);
};

const TRunModeEntry& RunModeEntry(TRunMode mode);
