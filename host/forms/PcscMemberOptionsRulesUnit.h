#pragma once
// The PC/SC member-card device's options dialog: the readers the smart-card service sees, the
// reader the device works with and the UID of the card on it, and whether member.key is in use.
// It changes nothing: the device and the reader are chosen in Option.ini ([MemberOption]).
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "forms/DialogFlowUnit.h"
#include "forms/FormTableUnit.h"
#include "forms/FormViewUnit.h"

// "PC/SC 会员卡读写器", "MS Sans Serif" 8 points, centred on its owner.
const TFormTable& PcscMemberOptionsFormTable();

// What the device says of its readers (UTF-8).
struct TPcscOptionsState {
  struct TReader {
    std::string Name;
    bool CardPresent;
  };
  // Why the smart-card service cannot be asked; empty when it answered.
  std::string Error;
  std::vector<TReader> Readers;
  // The reader the device works with; empty when no reader holds a card.
  std::string ChosenReader;
  std::string CardUid;
  std::string KeyFile;
};

// The readers memo's lines, joined by "\n".
std::string PcscReadersText(const TPcscOptionsState& state);

// On opening and at each click of RefreshBtn: fills the memo and the three edits.
void PcscMemberOptionsShow(TFormView& view, const TPcscOptionsState& state);

// The dialog's flow: status is asked when the dialog opens and at each click of RefreshBtn.
class TPcscMemberOptionsFlow final : public TDialogFlow {
 public:
  explicit TPcscMemberOptionsFlow(std::function<TPcscOptionsState()> status) : status_(std::move(status)) {}
  const TFormTable& Table() const override { return PcscMemberOptionsFormTable(); }
  void Create(TFormView& view) override { PcscMemberOptionsShow(view, status_()); }
  TDialogStep Click(std::string_view button, TFormView& view) override {
    if (button == "RefreshBtn") PcscMemberOptionsShow(view, status_());
    return TDialogStep::Stay;
  }

 private:
  const std::function<TPcscOptionsState()> status_;
};
