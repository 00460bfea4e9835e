#pragma once
// One table of what differs between the run modes: the title, the listening port settings, the
// request service's start line, the request handler, the card photo the web door shows, and the
// device commands behind the main window's Options and Test. Adding a mode is one entry here and a folder of its own.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/HostContextUnit.h"
#include "frame/forms/MainFormUnit.h"
#include "service/MessageHandlerUnit.h"

class QWidget;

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
  // The device's own options; nothing when the mode's device slot is empty.
  void (*ShowOptions)(THostContext& context);
  // The device test of the main window's Test command; nothing when the slot is empty.
  void (*Test)(THostContext& context, QWidget* owner);
};

const TRunModeEntry& RunModeEntry(TRunMode mode);

// What the main window shows for the context's run mode.
TMainFormMode MainFormMode(THostContext& context);
