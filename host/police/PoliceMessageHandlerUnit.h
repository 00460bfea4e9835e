#pragma once
// The police request handler: every request, whatever it holds, reads the card on the police
// device and is answered with the guest's XML, or with an empty police reply.
#include <string>

#include "frame/LogFileUnit.h"
#include "police/BasePoliceUnit.h"
#include "service/MessageHandlerUnit.h"

class TPoliceMessageHandler : public TMessageHandler {
 public:
  // device: the police device, or none (every request then gets the empty police reply).
  TPoliceMessageHandler(TLogFile& logFile, TBasePolice* device);

  // Logs the request, reads the guest, logs and sends the reply. A read that the program lacked
  // a resource for is logged and propagates, as does a failure while building the reply (a
  // GenderID that is not a decimal integer): nothing is sent.
  void Handle(TConnection& connection, const std::u16string& request) override;

 private:
  TLogFile& logFile_;
  TBasePolice* const device_;
};
