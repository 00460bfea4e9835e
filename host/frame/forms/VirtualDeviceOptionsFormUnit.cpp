#include "frame/forms/VirtualDeviceOptionsFormUnit.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <optional>
#include <string>

#include "frame/forms/DialogButtonsUnit.h"
#include "platform/VirtualDeviceFiles.h"

namespace {

QString Utf8Text(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The card file as it stands (UTF-8), a note when there is none, or why it cannot be read.
QString CardText(const TVirtualDeviceFiles& files) {
  try {
    const std::optional<std::string> card = files.CardText();
    if (!card) return QString::fromUtf8(u8"(无卡：%1 不存在)").arg(Utf8Text(files.CardFileName()));
    return Utf8Text(*card);
  } catch (const EKeyValueFileError& error) {
    return Utf8Text(error.what());
  }
}

}  // namespace

TVirtualDeviceOptionsForm::TVirtualDeviceOptionsForm(const QString& title, const TVirtualDeviceFiles& files,
                                                     QWidget* owner)
    : QDialog(owner) {
  setObjectName(QStringLiteral("VirtualDeviceOptionsForm"));
  setWindowTitle(title);
  SetDialogBorder(this);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSize(8);
  setFont(font);

  auto* folderLabel = new QLabel(QString::fromUtf8(u8"设备文件夹："), this);
  folderLabel->setObjectName(QStringLiteral("FolderLabel"));
  auto* folderEdit = new QLineEdit(Utf8Text(files.Folder()), this);
  folderEdit->setObjectName(QStringLiteral("FolderEdit"));
  folderEdit->setReadOnly(true);
  folderEdit->setMinimumWidth(320);
  folderLabel->setBuddy(folderEdit);

  auto* cardLabel = new QLabel(QString::fromUtf8(u8"卡 (%1)：").arg(Utf8Text(files.CardFileName())), this);
  cardLabel->setObjectName(QStringLiteral("CardLabel"));
  auto* cardMemo = new QPlainTextEdit(CardText(files), this);
  cardMemo->setObjectName(QStringLiteral("CardMemo"));
  cardMemo->setReadOnly(true);
  cardMemo->setFixedHeight(120);
  cardLabel->setBuddy(cardMemo);

  QPushButton* okButton = NewCloseButton(this);

  auto* layout = new QGridLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(folderLabel, 0, 0);
  layout->addWidget(folderEdit, 0, 1);
  layout->addWidget(cardLabel, 1, 0, Qt::AlignTop);
  layout->addWidget(cardMemo, 1, 1);
  layout->addWidget(okButton, 2, 1, Qt::AlignRight);
}

void ShowVirtualDeviceOptions(QWidget* owner, const QString& title, const TVirtualDeviceFiles& files) {
  TVirtualDeviceOptionsForm form(title, files, owner != nullptr ? owner : QApplication::activeWindow());
  form.exec();
}
