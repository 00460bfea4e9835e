#include "member/forms/MemberTestFormUnit.h"

#include <QPushButton>
#include <string>

#include "frame/forms/ErrorHandlerUnit.h"
#include "frame/forms/FormBuilderUnit.h"

TMemberTestForm::TMemberTestForm(TBaseMember& device, QWidget* owner) : TCloseBoxDialog(owner), model_(device) {
  const TFormTable& table = MemberTestFormTable();
  BuildDialog(this, table);
  for (const TFormControl& control : table.Controls) {
    if (control.Kind != TControlKind::Button) continue;
    // The virtual device raises an error for a file it cannot use; it is shown like any other.
    connect(findChild<QPushButton*>(Ui(control.Name)), &QPushButton::clicked, this,
            [this, name = std::string(control.Name)] {
              RunGuarded(this, [this, &name] {
                TQtFormView view(*this);
                MemberTestClick(name, view, model_);
              });
            });
  }
  TQtFormView view(*this);
  MemberTestCreate(view);
}

void ShowMemberTestForm(QWidget* owner, TBaseMember& device) {
  TMemberTestForm form(device, owner);
  form.exec();
}
