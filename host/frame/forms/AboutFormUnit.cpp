/*
 * Fills the About box from the shared form table and rules, passing the title to them as UTF-8.
 * The controls are built before AboutFormCreate fills them.
 */
#include "frame/forms/AboutFormUnit.h"

#include "forms/AboutFormRulesUnit.h"
#include "frame/forms/FormBuilderUnit.h"

TAboutForm::TAboutForm(const QString& title, QWidget* owner) : QDialog(owner) {
  BuildDialog(this, AboutFormTable(), Ui(AboutTexts(Utf8(title)).Caption));
  TQtFormView view(*this);
  AboutFormCreate(view, Utf8(title));
}

void ShowAboutBox(QWidget* owner, const QString& title) {
  TAboutForm form(title, owner);
  form.exec();
}
