#pragma once
// The identity-card reader's port name and the record store's connection string from
// Option.ini. The port name is replaced and read under a lock: the options dialog changes it
// while connection threads may read it. The record store's setting is only read, at start-up.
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

  // RecordStore: empty for the database file Client.mdb in the program folder; otherwise the
  // libpq connection string of a PostgreSQL store. Save leaves it as it stands in the file.
  std::string RecordStore() const;

  const std::string FileName;

  // [MemberOption]: the member program's device, Device ("virtual" when missing, or "pcsc"), and
  // Reader, part of the PC/SC reader's name (empty: any reader with a card). Read by Load at
  // start-up and never changed afterwards, so they need no lock.
  const std::string& MemberDevice() const { return memberDevice_; }
  const std::string& MemberReader() const { return memberReader_; }

 private:
  mutable std::mutex lock_;
  std::string portName_;
  std::string memberDevice_ = "virtual";
  std::string memberReader_;
  std::string recordStore_;
};
