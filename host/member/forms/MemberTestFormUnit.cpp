#include "member/forms/MemberTestFormUnit.h"

#include <string>

#include "frame/forms/FormBuilderUnit.h"

TMemberTestForm::TMemberTestForm(TBaseMember& device, QWidget* owner) : TCloseBoxDialog(owner), model_(device) {
  const TFormTable& table = MemberTestFormTable();
  BuildDialog(this, table);
  // The virtual device raises an error for a file it cannot use; it is shown like any other.
  ForwardButtonClicks(this, table,
                      [this](const std::string& name, TFormView& view) { MemberTestClick(name, view, model_); });
  TQtFormView view(*this);
  MemberTestCreate(view);
}

void ShowMemberTestForm(QWidget* owner, TBaseMember& device) {
  TMemberTestForm form(device, owner);
  form.exec();
}
