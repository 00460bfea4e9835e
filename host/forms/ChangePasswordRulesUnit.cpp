#include "forms/ChangePasswordRulesUnit.h"

#include <string>

#include "forms/CheckPasswordRulesUnit.h"

namespace {

constexpr TFormControl Controls[] = {
    {TControlKind::Picture, "Image1", KeyPictureName, 12, 12, 32, 32},
    {TControlKind::Label, "Label1", "新密码：", 56, 22, 84, 16},
    {TControlKind::PasswordEdit, "edtPswd", "", 144, 18, 160, 21},
    {TControlKind::Label, "Label2", "新密码确认：", 56, 54, 84, 16},
    {TControlKind::PasswordEdit, "edtConfirmPswd", "", 144, 50, 160, 21},
    {TControlKind::DefaultButton, "btnOK", "确定", 148, 94, 75, 25},
    {TControlKind::CancelButton, "btnCancel", "取消", 229, 94, 75, 25},
};

constexpr TFormTable Table{"ChangePasswordForm", "更改管理员密码", 316, 131, {"宋体", 12, true},
                           TFormPlacement::CentredOnOwner, Controls};

}  // namespace

const TFormTable& ChangePasswordFormTable() { return Table; }

TChangePasswordOutcome ChangePasswordOK(std::string_view entry, std::string_view confirmation,
                                        const std::function<void(std::string_view)>& store) {
  // Comparison is on trimmed text: " ab" and "ab " agree, and "ab" is stored.
  const std::string password = TrimEntry(entry);
  if (password != TrimEntry(confirmation))
    return {false, {"您两次输入的密码不一致，请重新输入！", HintCaption, TMessageIcon::Error}};
  // Must come before the success message is built, so that a store that throws cannot report
  // success.
  store(password);
  return {true, {"管理员密码更改成功！", HintCaption, TMessageIcon::Information}};
}

void TChangePasswordFlow::Create(TFormView& view) { view.Focus("edtPswd"); }

TDialogStep TChangePasswordFlow::Click(std::string_view button, TFormView& view) {
  if (button != "btnOK") return TDialogStep::Stay;
  const TChangePasswordOutcome outcome = ChangePasswordOK(view.Text("edtPswd"), view.Text("edtConfirmPswd"), store_);
  view.ShowMessage(outcome.Message);
  return outcome.Accept ? TDialogStep::Accept : TDialogStep::Stay;
}
