#pragma once
// One table of what differs between the run modes: the title, the listening port settings, the
// request service's start line, the request handler, the card photo the web door shows, the
// device's options behind the main window's Options and what its Test command does. Adding a
// mode is one entry here and a folder of its own. No user-interface toolkit here.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/HostContextUnit.h"
#include "forms/DialogFlowUnit.h"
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
  // The main window's Test command on the device, through the front that shows the window;
  // nothing when the mode's device slot is empty.
  void (*Test)(THostContext& context, TDialogFront& front);
};

const TRunModeEntry& RunModeEntry(TRunMode mode);
