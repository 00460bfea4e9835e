#pragma once
// The identity-card reader driver: reads the card through the adapter library ZRD_700K and
// turns the card-information record into a guest. It keeps no state and takes no lock: every
// read uses its own record, and the adapter serialises its own calls.
#include <functional>
#include <memory>

#include "frame/LogFileUnit.h"
#include "frame/OptionUnit.h"
#include "police/BasePoliceUnit.h"
#include "police/ZRD700KAdapterUnit.h"

class TZRD700KPolice : public TBasePolice {
 public:
  // showOptionsDialog: shows the reader options dialog modally; none shows nothing.
  TZRD700KPolice(TLogFile& logFile, TOption& option, TZRD700KAdapter& adapter,
                 std::function<void()> showOptionsDialog = {});

  void ShowOptions() override;
  // Starts the engine (logging the port name when that fails, then reading anyway) and reads
  // the card; none, logged, when the read fails.
  std::unique_ptr<TGuest> ReadGuest() override;

 private:
  TLogFile& logFile_;
  TOption& option_;
  TZRD700KAdapter& adapter_;
  const std::function<void()> showOptionsDialog_;
};
