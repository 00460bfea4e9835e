/*
 * Shows a virtual device's folder and card file in a read-only dialog. VirtualDeviceStateOf first
 * takes a snapshot, keeping a card file error as text; VirtualDeviceOptionsCreate then fills the
 * controls from that snapshot alone. VirtualDeviceCardText decides which of the three outcomes the
 * memo shows.
 */
#include "forms/VirtualDeviceOptionsRulesUnit.h"

#include "common/KeyValueFile.h"

namespace {

constexpr TFormControl Controls[] = {
    {TControlKind::Label, "FolderLabel", "设备文件夹：", 12, 16, 80, 16},
    {TControlKind::ReadOnlyEdit, "FolderEdit", "", 96, 12, 312, 21},
    {TControlKind::Label, "CardLabel", "", 12, 44, 80, 16},
    {TControlKind::ReadOnlyMemo, "CardMemo", "", 96, 44, 312, 120},
    {TControlKind::CloseButton, "OKBtn", "确定", 333, 172, 75, 25},
};

constexpr TFormTable Table{"VirtualDeviceOptionsForm", "", 420, 209, {"MS Sans Serif", 8, false},
                           TFormPlacement::CentredOnOwner, Controls};

}  // namespace

const TFormTable& VirtualDeviceOptionsFormTable() { return Table; }

TVirtualDeviceState VirtualDeviceStateOf(const TVirtualDeviceFiles& files) {
  TVirtualDeviceState state{files.Folder(), files.CardFileName(), std::nullopt, {}};
  // Only EKeyValueFileError becomes text for the memo; any other exception goes to the caller. On
  // an error Card stays nullopt.
  try {
    state.Card = files.CardText();
  } catch (const EKeyValueFileError& error) {
    state.Error = error.what();
  }
  return state;
}

std::string VirtualDeviceCardText(const TVirtualDeviceState& state) {
  // The error is tested first: a failed read also leaves Card empty, and would otherwise be shown
  // as a missing card.
  if (!state.Error.empty()) return state.Error;
  if (!state.Card) return "(无卡：" + state.CardFileName + " 不存在)";
  return *state.Card;
}

void VirtualDeviceOptionsCreate(TFormView& view, const TVirtualDeviceState& state) {
  view.SetText("FolderEdit", state.Folder);
  view.SetText("CardLabel", "卡 (" + state.CardFileName + ")：");
  view.SetText("CardMemo", VirtualDeviceCardText(state));
}
