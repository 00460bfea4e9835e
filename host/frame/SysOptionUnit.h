#pragma once
// System settings from Option.ini: the administrator password, the listening ports and the door
// lock options. Numbers and flags are set by Load and never changed while the service runs;
// the password text is replaced and read under a lock, since the main thread changes it while
// connection threads may read.
#include <cstdint>
#include <mutex>
#include <string>

class TSysOption {
 public:
  explicit TSysOption(std::string fileName);

  // Reads the nine keys, AllowedClients, LogKeepDays and the web door's keys; a missing file or
  // key gives the defaults.
  void Load();
  // Writes the nine keys at once; throws EIniFileError("Unable to write to <FileName>").
  void Save() const;

  std::string Password() const;
  void SetPassword(std::string storedForm);

  int32_t DoorlockPortNo = 8886;
  bool UseNativeDoorlockDb = false;
  bool SaveDoorlockRecord = false;
  int32_t PolicePortNo = 8885;
  int32_t MemberPortNo = 8883;
  int32_t ScanPortNo = 8881;
  const std::string FileName;
  int32_t DelayMinutes = 0;
  int32_t DelayMinutes2 = 0;
  // [SysOption] AllowedClients: the IPv4 addresses and CIDR ranges that may connect to the
  // listening port, comma-separated; empty: 127.0.0.1 only; "*": every address. Read by Load
  // only: Save leaves the key as the file holds it.
  std::string AllowedClients;
  // [SysOption] LogKeepDays: how many days of day logs to keep besides today's; 0 keeps every
  // log. Read by Load only.
  int32_t LogKeepDays = 0;
  // [SysOption] PoliceWebPortNo, DoorlockWebPortNo, MemberWebPortNo: the web door's port in each
  // run mode, 0 for none; WebOrigins: the web origins whose pages may use it. Read by Load only.
  int32_t PoliceWebPortNo = 0;
  int32_t DoorlockWebPortNo = 0;
  int32_t MemberWebPortNo = 0;
  std::string WebOrigins;

 private:
  mutable std::mutex lock_;
  std::string password_;
};
