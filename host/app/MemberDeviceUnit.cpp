/*
 * Turns the Device setting into a member-card device that the caller alone owns. The value is
 * compared in lower case, and an unknown one throws before any device is made.
 */
#include "app/MemberDeviceUnit.h"

#include <algorithm>
#include <cctype>

#include "app/DeviceDialogsUnit.h"
#include "member/PcscMemberUnit.h"
#include "member/VirtualMemberUnit.h"

namespace {

// The unsigned char parameter matters: std::tolower is undefined for negative values, which bytes
// above 127 can be in a plain char.
std::string LowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

std::unique_ptr<TBaseMember> CreateMemberDevice(const TOption& option, const std::string& programFolder,
                                                TLogFile& logFile) {
  const std::string device = LowerCase(option.MemberDevice());
  if (device == "virtual" || device.empty())
    return std::make_unique<TVirtualMember>(
        programFolder, [](const TVirtualDeviceFiles& files) {
          ShowVirtualDeviceOptionsDialog(u8"虚拟会员卡设备", files);
        });
  if (device == "pcsc")
    return std::make_unique<TPcscMember>(programFolder, option.MemberReader(), logFile, ShowPcscMemberOptionsDialog);
  // Quotes the setting with its own capitals, not the lower-case copy.
  throw EMemberDeviceError("[MemberOption] Device=" + option.MemberDevice() +
                           " names no member-card device (virtual or pcsc)");
}
