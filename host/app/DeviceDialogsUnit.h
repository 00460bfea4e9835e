#pragma once
// The devices' own options dialogs as the programs open them, on the program's front (Qt on Linux,
// Win32 on Windows), owned by the program's active window. The devices' classes call them
// through the functions the programs give them.
#include <string_view>

#include "frame/OptionUnit.h"
#include "platform/VirtualDeviceFiles.h"

// The identity-card reader's options: the port name in Option.ini.
void ShowReaderOptionsDialog(TOption& option);

// A virtual device's folder and card file. title: the device's name (UTF-8).
void ShowVirtualDeviceOptionsDialog(std::u8string_view title, const TVirtualDeviceFiles& files);

class TPcscMember;
// The PC/SC member-card device's service, reader and card.
void ShowPcscMemberOptionsDialog(TPcscMember& member);
