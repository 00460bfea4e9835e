/*
 * Turns a TPcscOptionsState snapshot into the texts of the options dialog. PcscMemberOptionsShow
 * does no device work itself: the caller gathers the state and passes it in, and can call again
 * with a newer one.
 */
#include "forms/PcscMemberOptionsRulesUnit.h"

namespace {

constexpr TFormControl Controls[] = {
    {TControlKind::Label, "ReadersLabel", "读卡器：", 12, 16, 100, 16},
    {TControlKind::ReadOnlyMemo, "ReadersMemo", "", 116, 12, 320, 100},
    {TControlKind::Label, "ReaderLabel", "使用的读卡器：", 12, 124, 100, 16},
    {TControlKind::ReadOnlyEdit, "ReaderEdit", "", 116, 120, 320, 21},
    {TControlKind::Label, "CardUidLabel", "卡号 (UID)：", 12, 153, 100, 16},
    {TControlKind::ReadOnlyEdit, "CardUidEdit", "", 116, 149, 320, 21},
    {TControlKind::Label, "KeyFileLabel", "密钥：", 12, 182, 100, 16},
    {TControlKind::ReadOnlyEdit, "KeyFileEdit", "", 116, 178, 320, 21},
    {TControlKind::Button, "RefreshBtn", "刷新", 280, 212, 75, 25},
    {TControlKind::CloseButton, "OKBtn", "确定", 361, 212, 75, 25},
};

constexpr TFormTable Table{"PcscMemberOptionsForm", "PC/SC 会员卡读写器", 448, 249, {"MS Sans Serif", 8, false},
                           TFormPlacement::CentredOnOwner, Controls};

}  // namespace

const TFormTable& PcscMemberOptionsFormTable() { return Table; }

// Builds the list as lines, then joins them. Reader A with a card and reader B without give "A
// (有卡)", a line break and "B". An error line comes first and does not suppress readers that are
// also in the state.
std::string PcscReadersText(const TPcscOptionsState& state) {
  std::vector<std::string> lines;
  if (!state.Error.empty()) lines.push_back("智能卡服务不可用：" + state.Error);
  for (const TPcscOptionsState::TReader& reader : state.Readers)
    lines.push_back(reader.Name + (reader.CardPresent ? "  (有卡)" : ""));
  // With an error the empty list says nothing about the readers, so this line is left out and the
  // error stands alone.
  if (state.Error.empty() && state.Readers.empty()) lines.push_back("(没有读卡器)");
  std::string text;
  // The break goes before each line except the first, so the text does not end in an empty line.
  for (std::size_t index = 0; index < lines.size(); ++index) text += (index == 0 ? "" : "\n") + lines[index];
  return text;
}

void PcscMemberOptionsShow(TFormView& view, const TPcscOptionsState& state) {
  view.SetText("ReadersMemo", PcscReadersText(state));
  view.SetText("ReaderEdit", state.ChosenReader.empty() ? "(没有放着卡的读卡器)" : state.ChosenReader);
  // Written even when empty, which clears the number of a card shown earlier.
  view.SetText("CardUidEdit", state.CardUid);
  view.SetText("KeyFileEdit", state.KeyFile);
}
