/*
 * Builds the reader options dialog from a form table, fills it from the stored port name and
 * writes the choice back on OK. The option holds the name in the ANSI code page and the form rules
 * use UTF-8, so it is converted in both directions.
 */
#include "police/forms/OptionFormUnit.h"

#include <QApplication>
#include <QPushButton>

#include "forms/ReaderOptionsRulesUnit.h"
#include "frame/forms/ErrorHandlerUnit.h"
#include "frame/forms/FormBuilderUnit.h"
#include "platform/CodePage.h"

TOptionForm::TOptionForm(TOption& option, QWidget* owner) : QDialog(owner), option_(option) {
  // Comes first, since the button lookup and FormCreate need the widgets it builds.
  BuildDialog(this, ReaderOptionsFormTable());
  // The dialog closes after OK also when storing the choice failed.
  connect(findChild<QPushButton*>(QStringLiteral("OKBtn")), &QPushButton::clicked, this, [this] {
    RunGuarded(this, [this] { OKBtnClick(); });
    accept();
  });
  FormCreate();
}

void TOptionForm::FormCreate() {
  TQtFormView view(*this);
  ReaderOptionsCreate(view, AnsiToUtf8(option_.PortName()));
}

void TOptionForm::OKBtnClick() {
  TQtFormView view(*this);
  ReaderOptionsOK(view, [this](std::string_view portName) {
    option_.SetPortName(Utf8ToAnsi(portName));
    // Saving follows SetPortName so that the new name is what gets stored.
    option_.Save();
  });
}

void ShowReaderOptions(QWidget* owner, TOption& option) {
  TOptionForm form(option, owner != nullptr ? owner : QApplication::activeWindow());
  form.exec();
}
