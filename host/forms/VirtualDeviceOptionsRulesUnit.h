#pragma once
// The options dialog of a virtual device: the folder that holds the device's files and the card
// file as it stands, read when the dialog opens. It changes nothing; a person edits the files.
#include <optional>
#include <string>
#include <utility>

#include "forms/DialogFlowUnit.h"
#include "forms/FormTableUnit.h"
#include "forms/FormViewUnit.h"
#include "platform/VirtualDeviceFiles.h"

// Captioned with the device's name, "MS Sans Serif" 8 points, centred on its owner.
const TFormTable& VirtualDeviceOptionsFormTable();

// The device's files as the dialog shows them (UTF-8).
struct TVirtualDeviceState {
  std::string Folder;
  std::string CardFileName;
  // The card file's text; none when there is no card file.
  std::optional<std::string> Card;
  // Why the card file cannot be read; empty when it can.
  std::string Error;
};

// The device's files as they stand.
TVirtualDeviceState VirtualDeviceStateOf(const TVirtualDeviceFiles& files);

// The card memo's text: the card, a note when there is none, or why it cannot be read.
std::string VirtualDeviceCardText(const TVirtualDeviceState& state);

// FormCreate: fills the folder, the card label and the card memo.
void VirtualDeviceOptionsCreate(TFormView& view, const TVirtualDeviceState& state);

// The dialog's flow: captioned with the device's name (UTF-8), the files as they stood when it
// was made.
class TVirtualDeviceOptionsFlow final : public TDialogFlow {
 public:
  TVirtualDeviceOptionsFlow(std::string title, TVirtualDeviceState state)
      : title_(std::move(title)), state_(std::move(state)) {}
  const TFormTable& Table() const override { return VirtualDeviceOptionsFormTable(); }
  std::string Caption() const override { return title_; }
  void Create(TFormView& view) override { VirtualDeviceOptionsCreate(view, state_); }

 private:
  const std::string title_;
  const TVirtualDeviceState state_;
};
