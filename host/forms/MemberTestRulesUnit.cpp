/*
 * Describes the member test dialog and passes its clicks to TMemberTestModel. Reading and writing
 * both take the channel from the combo box at the time of the click, through MemberChannel, so a
 * changed choice applies to the next click.
 */
#include "forms/MemberTestRulesUnit.h"

namespace {

// Shared by the list and by MemberChannel's comparison, so the text shown and the text tested stay
// the same.
constexpr std::string_view HotelCard = "酒店会员卡";
constexpr std::string_view Channels[] = {HotelCard, "Tavrin联盟卡"};

constexpr TFormControl Controls[] = {
    {TControlKind::Button, "OpenPortBtn", "打开串口", 24, 16, 75, 25},
    {TControlKind::Button, "beepBtn", "Beep", 160, 16, 75, 25},
    {TControlKind::Button, "ClosePortBtn", "关闭串口", 296, 16, 75, 25},
    {TControlKind::Label, "Label3", "类型", 94, 83, 32, 13},
    {TControlKind::EditableComboBox, "ChannelCmb", "", 150, 77, 169, 21, Channels},
    {TControlKind::Label, "Label1", "卡号", 94, 133, 24, 13},
    {TControlKind::Edit, "CardNoEdit", "", 150, 125, 169, 21},
    {TControlKind::Label, "Label2", "密码:", 94, 173, 27, 13},
    {TControlKind::Edit, "PasswordEdit", "", 150, 165, 169, 21},
    {TControlKind::Button, "ReadCardBtn", "读卡", 118, 221, 75, 25},
    {TControlKind::Button, "WriteCardBtn", "写卡", 238, 221, 75, 25},
};

constexpr TFormTable Table{"MemberTestForm", "测试", 441, 311, {"MS Sans Serif", 8, false},
                           TFormPlacement::CentredOnOwner, Controls};

}  // namespace

const TFormTable& MemberTestFormTable() { return Table; }

int32_t MemberChannel(std::string_view channelText) {
  // Even a trailing blank after the first item's text makes it differ, which gives 11 instead of
  // -1.
  return channelText == HotelCard ? HotelCardChannel : AllianceCardChannel;
}

// Item 0 is HotelCard, so an untouched dialog works on channel -1.
void MemberTestCreate(TFormView& view) { view.Select("ChannelCmb", 0); }

void MemberTestClick(std::string_view button, TFormView& view, TMemberTestModel& model) {
  if (button == "OpenPortBtn") {
    model.OpenPort();
  } else if (button == "ClosePortBtn") {
    model.ClosePort();
  } else if (button == "beepBtn") {
    model.Beep();
  } else if (button == "ReadCardBtn") {
    // Both values are fetched before either box changes; a read that throws leaves the old number
    // and password standing.
    const TMemberTestRead read = model.ReadCard(MemberChannel(view.Text("ChannelCmb")));
    view.SetText("CardNoEdit", read.CardNo);
    view.SetText("PasswordEdit", read.Password);
  } else if (button == "WriteCardBtn") {
    model.WriteCard(view.Text("CardNoEdit"), MemberChannel(view.Text("ChannelCmb")));
  }
}
