#include "member/forms/PcscMemberOptionsUnit.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <utility>

#include "frame/forms/DialogButtonsUnit.h"
#include "platform/CodePage.h"

namespace {

QString Ui(const std::string& ansi) { return QString::fromStdString(AnsiToUtf8(ansi)); }

QLineEdit* NewReadOnlyEdit(const QString& name, QWidget* owner) {
  auto* edit = new QLineEdit(owner);
  edit->setObjectName(name);
  edit->setReadOnly(true);
  edit->setMinimumWidth(320);
  return edit;
}

}  // namespace

TPcscMemberOptionsForm::TPcscMemberOptionsForm(std::function<TPcscMemberStatus()> status, QWidget* owner)
    : QDialog(owner), status_(std::move(status)) {
  setObjectName(QStringLiteral("PcscMemberOptionsForm"));
  setWindowTitle(QString::fromUtf8(u8"PC/SC 会员卡读写器"));
  SetDialogBorder(this);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSize(8);
  setFont(font);

  readersMemo_ = new QPlainTextEdit(this);
  readersMemo_->setObjectName(QStringLiteral("ReadersMemo"));
  readersMemo_->setReadOnly(true);
  readersMemo_->setFixedHeight(100);
  readerEdit_ = NewReadOnlyEdit(QStringLiteral("ReaderEdit"), this);
  cardUidEdit_ = NewReadOnlyEdit(QStringLiteral("CardUidEdit"), this);
  keyFileEdit_ = NewReadOnlyEdit(QStringLiteral("KeyFileEdit"), this);

  auto* refreshButton = new QPushButton(QString::fromUtf8(u8"刷新"), this);
  refreshButton->setObjectName(QStringLiteral("RefreshBtn"));
  connect(refreshButton, &QPushButton::clicked, this, &TPcscMemberOptionsForm::RefreshBtnClick);
  QPushButton* okButton = NewCloseButton(this);

  auto* layout = new QGridLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  const std::pair<const char8_t*, QWidget*> rows[] = {{u8"读卡器：", readersMemo_},
                                                      {u8"使用的读卡器：", readerEdit_},
                                                      {u8"卡号 (UID)：", cardUidEdit_},
                                                      {u8"密钥：", keyFileEdit_}};
  int row = 0;
  for (const auto& [caption, field] : rows) {
    auto* label = new QLabel(QString::fromUtf8(reinterpret_cast<const char*>(caption)), this);
    label->setBuddy(field);
    layout->addWidget(label, row, 0, Qt::AlignTop);
    layout->addWidget(field, row++, 1);
  }
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(refreshButton);
  buttons->addWidget(okButton);
  layout->addLayout(buttons, row, 1);

  RefreshBtnClick();
}

void TPcscMemberOptionsForm::RefreshBtnClick() {
  const TPcscMemberStatus status = status_();
  QStringList readers;
  if (!status.Error.empty()) readers << QString::fromUtf8(u8"智能卡服务不可用：") + Ui(status.Error);
  for (const TPcscReaderState& reader : status.Readers)
    readers << Ui(reader.Name) + (reader.CardPresent ? QString::fromUtf8(u8"  (有卡)") : QString());
  if (status.Error.empty() && status.Readers.empty()) readers << QString::fromUtf8(u8"(没有读卡器)");
  readersMemo_->setPlainText(readers.join(QLatin1Char('\n')));
  readerEdit_->setText(status.ChosenReader.empty() ? QString::fromUtf8(u8"(没有放着卡的读卡器)") : Ui(status.ChosenReader));
  cardUidEdit_->setText(Ui(status.CardUid));
  keyFileEdit_->setText(Ui(status.KeyFile));
}

void ShowPcscMemberOptions(QWidget* owner, TPcscMember& member) {
  TPcscMemberOptionsForm form([&member] { return member.Status(); },
                             owner != nullptr ? owner : QApplication::activeWindow());
  form.exec();
}
