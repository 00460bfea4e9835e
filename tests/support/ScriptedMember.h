#pragma once
// A member device that answers as a test scripts it and keeps every call it received.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "member/BaseMemberUnit.h"

struct TMemberCall {
  std::string Operation{};
  std::string CardNo{};  // the written card number
  int32_t Channel = 0;
  bool RequestFlag = false;
  std::string Values{};  // Value2 to Value4 of a write, joined by "|"

  // "WriteCard|cardNo|value2|value3|value4|channel", "ReadCard|requestFlag|channel", or the
  // operation alone.
  std::string Text() const {
    if (Operation == "WriteCard") return Operation + "|" + CardNo + "|" + Values + "|" + std::to_string(Channel);
    if (Operation == "ReadCard") return Operation + "|" + std::to_string(RequestFlag) + "|" + std::to_string(Channel);
    return Operation;
  }
};

class TScriptedMember : public TBaseMember {
 public:
  using TBaseMember::ObserveWaitsForDevice;

  bool WriteResult = true;
  bool ReadResult = true;
  // What a read puts into its out-values, on success and on failure alike.
  std::string CardNo, Password, ExpireDate, GuestName, Score;
  std::vector<TMemberCall> Calls;
  // Runs inside Beep, with the device's lock held: stands for a dialog that uses the device.
  std::function<void()> WhileBeeping;

  std::vector<std::string> CallTexts() const {
    std::vector<std::string> texts;
    for (const TMemberCall& call : Calls) texts.push_back(call.Text());
    return texts;
  }

 protected:
  void DoOpenPort() override { Calls.push_back({.Operation = "OpenPort"}); }
  void DoClosePort() override { Calls.push_back({.Operation = "ClosePort"}); }
  void DoBeep() override {
    Calls.push_back({.Operation = "Beep"});
    if (WhileBeeping) WhileBeeping();
  }
  bool DoWriteCard(const std::string& cardNo, const std::string& value2, const std::string& value3,
                   const std::string& value4, int32_t channel) override {
    Calls.push_back({.Operation = "WriteCard",
                     .CardNo = cardNo,
                     .Channel = channel,
                     .Values = value2 + "|" + value3 + "|" + value4});
    return WriteResult;
  }
  bool DoReadCard(bool requestFlag, std::string& cardNo, std::string& password, std::string& expireDate,
                  std::string& guestName, std::string& score, int32_t channel) override {
    Calls.push_back({.Operation = "ReadCard", .Channel = channel, .RequestFlag = requestFlag});
    cardNo = CardNo;
    password = Password;
    expireDate = ExpireDate;
    guestName = GuestName;
    score = Score;
    return ReadResult;
  }
};
