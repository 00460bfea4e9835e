/*
 * Describes the test dialog as a table and translates its events into calls on TDoorlockTestModel.
 * DoorlockTestCreate fills the time edits first; after that each click is routed by button name,
 * reading its inputs from the view at that moment. Nothing is kept between clicks, so the port's
 * state is known only to the model's side.
 */
#include "forms/DoorlockTestRulesUnit.h"

namespace {

// Names here are the keys the functions below use, compared exactly and with case: "beepBtn"
// starts in lower case. The building, floor and room captions are the starting values "00", "01"
// and "01".
constexpr TFormControl Controls[] = {
    {TControlKind::Button, "OpenPortBtn", "打开串口", 144, 24, 75, 25},
    {TControlKind::Button, "beepBtn", "Beep", 280, 24, 75, 25},
    {TControlKind::Button, "ClosePortBtn", "关闭串口", 424, 24, 75, 25},
    {TControlKind::Label, "Label2", "楼号:", 104, 152, 48, 13},
    {TControlKind::Edit, "RoomBuildingCodeTxt", "00", 160, 152, 71, 21},
    {TControlKind::Label, "Label3", "楼层:", 248, 152, 32, 13},
    {TControlKind::Edit, "RoomFloorCodeTxt", "01", 280, 152, 71, 21},
    {TControlKind::Label, "Label4", "房号:", 392, 152, 32, 13},
    {TControlKind::Edit, "RoomNoTxt", "01", 424, 152, 71, 21},
    {TControlKind::Label, "Label7", "起始时间：", 96, 200, 62, 13},
    {TControlKind::Edit, "CheckInDateTimeTxt", "", 160, 200, 121, 21},
    {TControlKind::Label, "Label8", "到", 304, 200, 24, 13},
    {TControlKind::Edit, "CheckOutDateTimeTxt", "", 336, 200, 121, 21},
    {TControlKind::Button, "WriteCardBtn", "写卡", 424, 248, 75, 25},
    {TControlKind::CheckBox, "IsCopyCheckBox", "复制", 320, 256, 57, 17},
    {TControlKind::Label, "Label1", "卡号", 104, 312, 48, 13},
    {TControlKind::Edit, "CardNoTxt", "", 160, 304, 121, 21},
    {TControlKind::Button, "ReadCardBtn", "读卡", 320, 304, 75, 25},
    {TControlKind::Button, "EraseCardBtn", "销卡", 424, 304, 75, 25},
};

constexpr TFormTable Table{"DoorlockTestForm", "测试", 599, 394, {"MS Sans Serif", 8, false},
                           TFormPlacement::CentredOnScreen, Controls};

}  // namespace

const TFormTable& DoorlockTestFormTable() { return Table; }

void DoorlockTestCreate(TFormView& view, TDoorlockTestModel& model) {
  view.SetText("CheckInDateTimeTxt", model.InitialCheckIn());
  view.SetText("CheckOutDateTimeTxt", model.InitialCheckOut());
}

void DoorlockTestClick(std::string_view button, TFormView& view, TDoorlockTestModel& model) {
  if (button == "OpenPortBtn") {
    model.OpenPort();
  } else if (button == "beepBtn") {
    model.Beep();
  } else if (button == "ClosePortBtn") {
    model.ClosePort();
  } else if (button == "EraseCardBtn") {
    model.EraseCard();
  } else if (button == "ReadCardBtn") {
    // The read finishes before the box is touched, so if it throws, the previous number stays. A
    // card number left at 0 is shown as "0".
    view.SetText("CardNoTxt", std::to_string(model.ReadCard()));
  } else if (button == "WriteCardBtn") {
    // The values fill TDoorlockTestCard by position. Five of them are strings, so swapping two
    // would still compile and put, say, the floor into the room code. Texts are passed as typed,
    // with no trimming or checks here.
    model.WriteCard({view.Text("RoomBuildingCodeTxt"), view.Text("RoomFloorCodeTxt"), view.Text("RoomNoTxt"),
                     view.Text("CheckInDateTimeTxt"), view.Text("CheckOutDateTimeTxt"),
                     view.Checked("IsCopyCheckBox")});
  }
}
