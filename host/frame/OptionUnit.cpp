/*
 * Copies the port, member device and record store settings from the ini file into memory, and
 * writes only the port name back. Load belongs at start-up, before other threads use the object,
 * because the member settings are set without the lock. Later changes to the port name go through
 * SetPortName and reach the file at Save.
 */
#include "frame/OptionUnit.h"

#include "platform/IniFile.h"

namespace {
constexpr const char* Section = "DoorlockOption";
constexpr const char* PortNameKey = "PortName";
constexpr const char* DefaultPortName = "COM1";

constexpr const char* MemberSection = "MemberOption";
constexpr const char* MemberDeviceKey = "Device";
constexpr const char* MemberReaderKey = "Reader";
constexpr const char* DefaultMemberDevice = "virtual";
constexpr const char* RecordStoreKey = "RecordStore";
}  // namespace

TOption::TOption(std::string fileName)
    : FileName(std::move(fileName)), portName_(DefaultPortName) {}

void TOption::Load() {
  const TIniFile ini(FileName);
  SetPortName(ini.ReadString(Section, PortNameKey, DefaultPortName));
  memberDevice_ = ini.ReadString(MemberSection, MemberDeviceKey, DefaultMemberDevice);
  memberReader_ = ini.ReadString(MemberSection, MemberReaderKey, "");
  const std::string recordStore = ini.ReadString(Section, RecordStoreKey, "");
  // Taken only now because SetPortName above locks the same mutex, which is not recursive: holding
  // it earlier would deadlock.
  const std::lock_guard<std::mutex> hold(lock_);
  recordStore_ = recordStore;
}

void TOption::Save() const {
  TIniFile ini(FileName);
  // PortName() returns a copy, so the lock is not held while the file is written.
  ini.WriteString(Section, PortNameKey, PortName());
  ini.UpdateFile();
}

std::string TOption::PortName() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return portName_;
}

void TOption::SetPortName(std::string portName) {
  const std::lock_guard<std::mutex> hold(lock_);
  portName_ = std::move(portName);
}

std::string TOption::RecordStore() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return recordStore_;
}
