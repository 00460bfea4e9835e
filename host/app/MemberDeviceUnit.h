#pragma once
// The member program's device, as [MemberOption] Device in Option.ini names it: "virtual" (or
// no key) the virtual member-card device on its files in the program folder, "pcsc" the device
// on a PC/SC reader (Reader: part of the reader's name). Each shows its own options dialog.
#include <memory>
#include <stdexcept>
#include <string>

#include "frame/LogFileUnit.h"
#include "frame/OptionUnit.h"
#include "member/BaseMemberUnit.h"

// A Device value that names no device; the program does not start on a guess.
class EMemberDeviceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// programFolder: with its trailing separator. Throws EMemberDeviceError for an unknown device.
std::unique_ptr<TBaseMember> CreateMemberDevice(const TOption& option, const std::string& programFolder,
                                                TLogFile& logFile);
