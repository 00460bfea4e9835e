#include "forms/CheckPasswordRulesUnit.h"

#include "common/TrimBlanks.h"

namespace {

constexpr TFormControl Controls[] = {
    {TControlKind::Picture, "Image1", KeyPictureName, 12, 12, 32, 32},
    {TControlKind::Label, "Label1", "密码：", 56, 22, 48, 16},
    {TControlKind::PasswordEdit, "edtPswd", "", 108, 18, 176, 21},
    {TControlKind::DefaultButton, "btnOK", "确定", 128, 64, 75, 25},
    {TControlKind::CancelButton, "btnCancel", "取消", 209, 64, 75, 25},
};

constexpr TFormTable Table{"CheckPasswordForm", "请输入管理员密码", 296, 101, {"宋体", 12, true},
                           TFormPlacement::CentredOnOwner, Controls};

}  // namespace

const TFormTable& CheckPasswordFormTable() { return Table; }

std::string TrimEntry(std::string_view typed) {
  // Without the cast, a signed char makes UTF-8 bytes negative: 0xE5 would be -27 instead of 229,
  // count as a blank and be cut off.
  return std::string(TrimBytes(typed, [](char c) { return static_cast<unsigned char>(c) <= 0x20; }));
}

TCheckPasswordOutcome CheckPasswordOK(std::string_view entry, const std::function<bool(std::string_view)>& opens) {
  // The trimmed text is a temporary, so opens must not keep the view after it returns.
  if (opens(TrimEntry(entry))) return {true, std::nullopt};
  return {false, TFormMessage{"密码错误 ！", HintCaption, TMessageIcon::Error}};
}

void TCheckPasswordFlow::Create(TFormView& view) { view.Focus("edtPswd"); }

TDialogStep TCheckPasswordFlow::Click(std::string_view button, TFormView& view) {
  if (button != "btnOK") return TDialogStep::Stay;
  const TCheckPasswordOutcome outcome = CheckPasswordOK(view.Text("edtPswd"), opens_);
  if (outcome.Accept) return TDialogStep::Accept;
  view.ShowMessage(*outcome.Message);
  view.Focus("edtPswd");
  return TDialogStep::Stay;
}
