/*
 * Describes the reader options dialog as a constant form table and supplies the rules that fill it
 * and act on OK. On creation the stored port name becomes a list index for the view; on OK the
 * list's text goes to the store callback, and the restart message follows only once that returns.
 */
#include "forms/ReaderOptionsRulesUnit.h"

#include "common/AsciiCase.h"

namespace {

// The order matters: StoredPortIndex returns a position in this array, so a stored "usb1" selects
// entry 6.
constexpr std::string_view PortNames[] = {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "USB1",
                                          "USB2", "USB3", "USB4", "USB5", "USB6", "Auto"};

// The rules below address PortNameCmb and OKBtn by these strings, so a rename must be made there
// too.
constexpr TFormControl Controls[] = {
    {TControlKind::Label, "Label2", "端    口：", 16, 20, 60, 16},
    {TControlKind::DisabledDropDownList, "PortNameCmb", "", 80, 16, 120, 21, PortNames},
    {TControlKind::DefaultButton, "OKBtn", "确定", 44, 56, 75, 25},
    {TControlKind::CancelButton, "CancelBtn", "取消", 125, 56, 75, 25},
};

constexpr TFormTable Table{"OptionForm", "VarselZRD700K读卡接口", 216, 93, {"MS Sans Serif", 11, true},
                           TFormPlacement::CentredOnOwner, Controls};

}  // namespace

const TFormTable& ReaderOptionsFormTable() { return Table; }

std::span<const std::string_view> ReaderPortNames() { return PortNames; }

std::optional<std::size_t> StoredPortIndex(std::string_view stored) {
  for (std::size_t index = 0; index < std::size(PortNames); ++index)
    if (SameIgnoringAsciiCase(PortNames[index], stored)) return index;
  return std::nullopt;
}

void ReaderOptionsCreate(TFormView& view, std::string_view stored) { view.Select("PortNameCmb", StoredPortIndex(stored)); }

void ReaderOptionsOK(TFormView& view, const std::function<void(std::string_view)>& store) {
  store(view.Text("PortNameCmb"));
  view.ShowMessage({"请重新启动程序,以启用设置的参数！", HintCaption, TMessageIcon::Information});
}

TDialogStep TReaderOptionsFlow::Click(std::string_view button, TFormView& view) {
  if (button != "OKBtn") return TDialogStep::Stay;
  view.Guarded([&] { ReaderOptionsOK(view, store_); });
  return TDialogStep::Accept;
}
