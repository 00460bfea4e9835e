/*
 * Holds the system settings in memory between Load and Save. The password has its own lock, while
 * the numbers and flags are plain fields, so Load must finish before other threads read them. Save
 * opens the ini file again and sets only its own keys, so the keys it leaves out keep what the
 * file holds.
 */
#include "frame/SysOptionUnit.h"

#include "frame/AdminPasswordUnit.h"
#include "platform/IniFile.h"

namespace {
constexpr const char* SysSection = "SysOption";
constexpr const char* DoorlockSection = "DoorlockOption";
}  // namespace

// Until Load runs, the default password is in effect.
TSysOption::TSysOption(std::string fileName)
    : FileName(std::move(fileName)), password_(DefaultAdminPassword()) {}

// The port defaults given here repeat the initialisers in the class; change both together, or an
// object would differ before and after loading an empty file.
void TSysOption::Load() {
  const TIniFile ini(FileName);
  // The value is kept as found, hashed or plain; VerifyPassword tells the two forms apart.
  SetPassword(ini.ReadString(SysSection, "Password", DefaultAdminPassword()));
  DoorlockPortNo = ini.ReadInteger(SysSection, "DoorlockPortNo", 8886);
  PolicePortNo = ini.ReadInteger(SysSection, "PolicePortNo", 8885);
  MemberPortNo = ini.ReadInteger(SysSection, "MemberPortNo", 8883);
  ScanPortNo = ini.ReadInteger(SysSection, "ScanPortNo", 8881);
  AllowedClients = ini.ReadString(SysSection, "AllowedClients", "");
  LogKeepDays = ini.ReadInteger(SysSection, "LogKeepDays", 0);
  PoliceWebPortNo = ini.ReadInteger(SysSection, "PoliceWebPortNo", 0);
  DoorlockWebPortNo = ini.ReadInteger(SysSection, "DoorlockWebPortNo", 0);
  MemberWebPortNo = ini.ReadInteger(SysSection, "MemberWebPortNo", 0);
  WebOrigins = ini.ReadString(SysSection, "WebOrigins", "");
  DelayMinutes = ini.ReadInteger(DoorlockSection, "DelayMinutes", 0);
  DelayMinutes2 = ini.ReadInteger(DoorlockSection, "DelayMinutes2", 0);
  UseNativeDoorlockDb = ini.ReadBool(DoorlockSection, "UseNativeDoorlockDb", false);
  SaveDoorlockRecord = ini.ReadBool(DoorlockSection, "SaveDoorlockRecord", false);
}

void TSysOption::Save() const {
  TIniFile ini(FileName);
  // Written as held, without hashing: whoever calls SetPassword supplies the finished stored form.
  ini.WriteString(SysSection, "Password", Password());
  ini.WriteInteger(SysSection, "DoorlockPortNo", DoorlockPortNo);
  ini.WriteInteger(SysSection, "PolicePortNo", PolicePortNo);
  ini.WriteInteger(SysSection, "MemberPortNo", MemberPortNo);
  ini.WriteInteger(SysSection, "ScanPortNo", ScanPortNo);
  ini.WriteInteger(DoorlockSection, "DelayMinutes", DelayMinutes);
  ini.WriteInteger(DoorlockSection, "DelayMinutes2", DelayMinutes2);
  ini.WriteBool(DoorlockSection, "UseNativeDoorlockDb", UseNativeDoorlockDb);
  ini.WriteBool(DoorlockSection, "SaveDoorlockRecord", SaveDoorlockRecord);
  // The whole file at once: a failed save leaves the file as it was.
  ini.UpdateFile();
}

// Returns a copy, since a reference could be read after the lock is released, while SetPassword
// replaces the text.
std::string TSysOption::Password() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return password_;
}

// Changes memory only; the file keeps the old password until Save.
void TSysOption::SetPassword(std::string storedForm) {
  const std::lock_guard<std::mutex> hold(lock_);
  password_ = std::move(storedForm);
}
