#pragma once
// The door lock test dialog: drives the encoder by hand and issues a card for the room typed into
// it. Only its close box ends it; a failure the device reports is not shown.
#include <cstdint>
#include <string>
#include <string_view>

#include "forms/DialogFlowUnit.h"
#include "forms/FormTableUnit.h"
#include "forms/FormViewUnit.h"

// "测试", 599 x 394, "MS Sans Serif" 8 points, centred on the screen.
const TFormTable& DoorlockTestFormTable();

// What the dialog's card issue reads from its controls (UTF-8).
struct TDoorlockTestCard {
  std::string BuildingCode;
  std::string FloorCode;
  std::string RoomCode;
  std::string CheckIn;
  std::string CheckOut;
  bool IsCopy;

  bool operator==(const TDoorlockTestCard&) const = default;
};

// The door lock device and the record store as the dialog uses them.
class TDoorlockTestModel {
 public:
  virtual ~TDoorlockTestModel() = default;
  virtual void OpenPort() = 0;
  virtual void Beep() = 0;
  virtual void ClosePort() = 0;
  virtual void EraseCard() = 0;
  // The card number variable after the read: it starts at 0, the device may leave it so.
  virtual int64_t ReadCard() = 0;
  // Issues the card with the dialog's bookkeeping (guest "Test", no delays); a time text that
  // does not convert throws before anything is stored or issued.
  virtual void WriteCard(const TDoorlockTestCard& card) = 0;
  // The initial check-in (now less an hour) and check-out (now plus two days) texts.
  virtual std::string InitialCheckIn() = 0;
  virtual std::string InitialCheckOut() = 0;
};

// FormCreate: the two time edits get their initial texts.
void DoorlockTestCreate(TFormView& view, TDoorlockTestModel& model);

// A click on the button of that name (OpenPortBtn, beepBtn, ClosePortBtn, WriteCardBtn,
// ReadCardBtn, EraseCardBtn); any other name does nothing. "读卡" shows the card number in
// CardNoTxt, whatever the result; nothing else shows anything. An error the model throws goes
// to the caller.
void DoorlockTestClick(std::string_view button, TFormView& view, TDoorlockTestModel& model);

// The dialog's flow on the model; only its close box ends it. It has no owner.
class TDoorlockTestFlow final : public TDialogFlow {
 public:
  explicit TDoorlockTestFlow(TDoorlockTestModel& model) : model_(model) {}
  const TFormTable& Table() const override { return DoorlockTestFormTable(); }
  bool Owned() const override { return false; }
  void Create(TFormView& view) override { DoorlockTestCreate(view, model_); }
  TDialogStep Click(std::string_view button, TFormView& view) override {
    DoorlockTestClick(button, view, model_);
    return TDialogStep::Stay;
  }

 private:
  TDoorlockTestModel& model_;
};
