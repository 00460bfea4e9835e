/*
 * Keeps the About box's layout as a constant table and fills in the texts that depend on the run.
 * AboutFormCreate writes the labels by their table names, so a renamed control must be renamed in
 * both places.
 */
#include "forms/AboutFormRulesUnit.h"

#include "frame/ProgramVersionUnit.h"

namespace {

// The button's right edge, 322 + 75 = 397, matches the memo's, 152 + 245; move them together.
constexpr TFormControl Controls[] = {
    {TControlKind::Picture, "Image1", AboutPictureName, 8, 12, 132, 238},
    {TControlKind::Label, "lblAppTitle", "", 152, 12, 253, 20},
    {TControlKind::Label, "lblVersion", "", 152, 36, 253, 20},
    {TControlKind::Label, "lblCopyright", "", 152, 60, 253, 20},
    {TControlKind::Label, "lblCompany", "", 152, 84, 253, 20},
    {TControlKind::DisabledMemo, "Memo1", "", 152, 104, 245, 125},
    {TControlKind::CloseButton, "OKButton", "确定(&O)", 322, 233, 75, 25},
};

constexpr TFormTable Table{"AboutForm", "", 413, 262, {"宋体", 9, false}, TFormPlacement::CentredOnScreen, Controls};

}  // namespace

const TFormTable& AboutFormTable() { return Table; }

TAboutTexts AboutTexts(const std::string& title) {
  // The std::string around "版本 " is needed because + cannot join two character pointers.
  return {"关于 " + title, title, std::string("版本 ") + ProgramVersion, "Copyright (C) 2026 Tavrin Movo",
          "Tavrin Movo 软件"};
}

void AboutFormCreate(TFormView& view, const std::string& title) {
  // texts.Caption is not used here, since TFormView has no call for the window's own caption; the
  // front has to set it.
  const TAboutTexts texts = AboutTexts(title);
  view.SetText("lblAppTitle", texts.AppTitle);
  view.SetText("lblVersion", texts.Version);
  view.SetText("lblCopyright", texts.Copyright);
  view.SetText("lblCompany", texts.Company);
}
