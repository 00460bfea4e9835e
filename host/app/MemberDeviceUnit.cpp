/*
 * Turns the configured device name into one device object that the caller owns, and hands it the
 * dialog function to call for its options.
 */
#include "app/MemberDeviceUnit.h"

#include "app/DeviceDialogsUnit.h"
#include "common/AsciiCase.h"
#include "member/PcscMemberUnit.h"
#include "member/VirtualMemberUnit.h"

std::unique_ptr<TBaseMember> CreateMemberDevice(const TOption& option, const std::string& programFolder,
                                                TLogFile& logFile) {
  // Lowered for the comparison only, so "PCSC" and "pcsc" choose the same device.
  const std::string device = AsciiLowerCase(option.MemberDevice());
  if (device == "virtual" || device.empty())
    return std::make_unique<TVirtualMember>(
        programFolder, [](const TVirtualDeviceFiles& files) {
          ShowVirtualDeviceOptionsDialog(u8"虚拟会员卡设备", files);
        });
  if (device == "pcsc")
    return std::make_unique<TPcscMember>(programFolder, option.MemberReader(), logFile, ShowPcscMemberOptionsDialog);
  // Reached only by a non-empty unknown name, quoted here with its own capitals.
  throw EMemberDeviceError("[MemberOption] Device=" + option.MemberDevice() +
                           " names no member-card device (virtual or pcsc)");
}
