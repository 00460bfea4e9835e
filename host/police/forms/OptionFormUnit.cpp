#include "police/forms/OptionFormUnit.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "frame/forms/DialogButtonsUnit.h"
#include "frame/forms/ErrorHandlerUnit.h"
#include "frame/forms/FormTextUnit.h"
#include "frame/forms/MessageBoxUnit.h"

namespace {

const QStringList& PortNames() {
  static const QStringList names = {
      QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"), QStringLiteral("COM4"),
      QStringLiteral("COM5"), QStringLiteral("COM6"), QStringLiteral("USB1"), QStringLiteral("USB2"),
      QStringLiteral("USB3"), QStringLiteral("USB4"), QStringLiteral("USB5"), QStringLiteral("USB6"),
      QStringLiteral("Auto")};
  return names;
}

}  // namespace

TOptionForm::TOptionForm(TOption& option, QWidget* owner) : QDialog(owner), option_(option) {
  setObjectName(QStringLiteral("OptionForm"));
  setWindowTitle(QString::fromUtf8(u8"VarselZRD700K读卡接口"));
  SetDialogBorder(this);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);
  setFont(font);

  auto* label = new QLabel(QString::fromUtf8(u8"端    口："), this);
  label->setObjectName(QStringLiteral("Label2"));
  PortNameCmb_ = new QComboBox(this);
  PortNameCmb_->setObjectName(QStringLiteral("PortNameCmb"));
  PortNameCmb_->setEditable(false);
  PortNameCmb_->addItems(PortNames());
  PortNameCmb_->setMinimumWidth(120);
  PortNameCmb_->setEnabled(false);
  label->setBuddy(PortNameCmb_);

  const TDialogButtons buttons = NewDialogButtons(this, QStringLiteral("OKBtn"), QStringLiteral("CancelBtn"));
  auto* layout = new QGridLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(label, 0, 0);
  layout->addWidget(PortNameCmb_, 0, 1);
  layout->addLayout(buttons.Row, 1, 0, 1, 2);

  // The dialog closes after OK also when storing the choice failed.
  connect(buttons.OK, &QPushButton::clicked, this, [this] {
    RunGuarded(this, [this] { OKBtnClick(); });
    accept();
  });
  FormCreate();
}

void TOptionForm::FormCreate() {
  const QString stored = AnsiToQString(option_.PortName());
  // Fixed-string matching ignores letter case; no match gives -1, which selects nothing.
  PortNameCmb_->setCurrentIndex(PortNameCmb_->findText(stored, Qt::MatchFixedString));
}

void TOptionForm::OKBtnClick() {
  option_.SetPortName(QStringToAnsi(PortNameCmb_->currentText()));
  option_.Save();
  ShowMessageBox(this, QString::fromUtf8(u8"请重新启动程序,以启用设置的参数！"), HintCaption(),
                 QMessageBox::Information);
}

void ShowReaderOptions(QWidget* owner, TOption& option) {
  TOptionForm form(option, owner != nullptr ? owner : QApplication::activeWindow());
  form.exec();
}
