#pragma once
// The identity-card reader's port name from Option.ini. The text is replaced and read under a
// lock: the options dialog changes it while connection threads may read it.
#include <mutex>
#include <string>

class TOption {
 public:
  explicit TOption(std::string fileName);

  void Load();
  // Throws EIniFileError("Unable to write to <FileName>").
  void Save() const;

  std::string PortName() const;
  void SetPortName(std::string portName);

  const std::string FileName;

 private:
  mutable std::mutex lock_;
  std::string portName_;
};
