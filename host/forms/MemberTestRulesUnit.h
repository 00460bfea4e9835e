#pragma once
// The member test dialog: opens and closes the device's port, makes it beep, reads a card (its
// number and password are shown) and writes a card number, straight on the member device. It
// shows no messages: what the device returns is what it shows. Only its close box ends it.
#include <cstdint>
#include <string>
#include <string_view>

#include "forms/DialogFlowUnit.h"
#include "forms/FormTableUnit.h"
#include "forms/FormViewUnit.h"

// "测试", 441 x 311, "MS Sans Serif" 8 points, centred on its owner.
const TFormTable& MemberTestFormTable();

inline constexpr int32_t HotelCardChannel = -1;
inline constexpr int32_t AllianceCardChannel = 11;

// -1 (hotel member card) when the box reads exactly its first item, 11 for any other text,
// typed or empty.
int32_t MemberChannel(std::string_view channelText);

struct TMemberTestRead {
  std::string CardNo;
  std::string Password;
};

// The member device as the dialog uses it (texts in UTF-8).
class TMemberTestModel {
 public:
  virtual ~TMemberTestModel() = default;
  virtual void OpenPort() = 0;
  virtual void ClosePort() = 0;
  virtual void Beep() = 0;
  // What the device returned, whatever its result.
  virtual TMemberTestRead ReadCard(int32_t channel) = 0;
  virtual void WriteCard(const std::string& cardNo, int32_t channel) = 0;
};

// FormCreate: the channel box shows its first item.
void MemberTestCreate(TFormView& view);

// A click on the button of that name (OpenPortBtn, ClosePortBtn, beepBtn, ReadCardBtn,
// WriteCardBtn); any other name does nothing. A read overwrites both boxes; a write passes the
// card-number box's text, empty or not. An error the model throws goes to the caller.
void MemberTestClick(std::string_view button, TFormView& view, TMemberTestModel& model);

// The dialog's flow on the model; only its close box ends it.
class TMemberTestFlow final : public TDialogFlow {
 public:
  explicit TMemberTestFlow(TMemberTestModel& model) : model_(model) {}
  const TFormTable& Table() const override { return MemberTestFormTable(); }
  void Create(TFormView& view) override { MemberTestCreate(view); }
  TDialogStep Click(std::string_view button, TFormView& view) override {
    MemberTestClick(button, view, model_);
    return TDialogStep::Stay;
  }

 private:
  TMemberTestModel& model_;
};
