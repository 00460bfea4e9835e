/*
 * Builds a dialog that shows the device folder's path and the text of its member.txt, both
 * read-only. The card is read once, in the constructor, so a later change to the file shows only
 * when the dialog is opened again. ShowVirtualMemberOptions makes the form on the stack and blocks
 * until the user closes it.
 */
#include "member/forms/VirtualMemberOptionsUnit.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>
#include <optional>

#include "frame/forms/DialogButtonsUnit.h"
#include "platform/KeyValueFile.h"

namespace {

// member.txt as it stands (UTF-8), a note when there is no card, or why it cannot be read.
QString CardText(const std::string& folder) {
  try {
    const std::optional<std::string> card = ReadSmallFile((std::filesystem::path(folder) / "member.txt").string());
    // An empty optional means the file is missing; a file that is there but empty leaves the memo
    // blank instead.
    if (!card) return QString::fromUtf8(u8"(无卡：member.txt 不存在)");
    return QString::fromStdString(*card);
  } catch (const EKeyValueFileError& error) {
    // The reason takes the card's place in the memo, so the dialog still opens when the file
    // cannot be read.
    return QString::fromStdString(error.what());
  }
}

}  // namespace

TVirtualMemberOptionsForm::TVirtualMemberOptionsForm(const std::string& folder, QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("VirtualMemberOptionsForm"));
  setWindowTitle(QString::fromUtf8(u8"虚拟会员卡设备"));
  SetDialogBorder(this);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSize(8);
  setFont(font);

  // Each widget gets the dialog as its parent, so Qt deletes it together with the dialog.
  auto* folderLabel = new QLabel(QString::fromUtf8(u8"设备文件夹："), this);
  folderLabel->setObjectName(QStringLiteral("FolderLabel"));
  auto* folderEdit = new QLineEdit(QString::fromStdString(folder), this);
  folderEdit->setObjectName(QStringLiteral("FolderEdit"));
  folderEdit->setReadOnly(true);
  folderEdit->setMinimumWidth(320);
  folderLabel->setBuddy(folderEdit);

  auto* cardLabel = new QLabel(QString::fromUtf8(u8"卡 (member.txt)："), this);
  cardLabel->setObjectName(QStringLiteral("CardLabel"));
  auto* cardMemo = new QPlainTextEdit(CardText(folder), this);
  cardMemo->setObjectName(QStringLiteral("CardMemo"));
  cardMemo->setReadOnly(true);
  cardMemo->setFixedHeight(120);
  cardLabel->setBuddy(cardMemo);

  auto* okButton = new QPushButton(QString::fromUtf8(u8"确定"), this);
  okButton->setObjectName(QStringLiteral("OKBtn"));
  okButton->setDefault(true);
  connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QGridLayout(this);
  // The window follows the layout's size hint and cannot be resized, so the edit's minimum width
  // and the memo's fixed height settle its size.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(folderLabel, 0, 0);
  layout->addWidget(folderEdit, 0, 1);
  layout->addWidget(cardLabel, 1, 0, Qt::AlignTop);
  layout->addWidget(cardMemo, 1, 1);
  layout->addWidget(okButton, 2, 1, Qt::AlignRight);
}

void ShowVirtualMemberOptions(QWidget* owner, const std::string& folder) {
  TVirtualMemberOptionsForm form(folder, owner != nullptr ? owner : QApplication::activeWindow());
  form.exec();
}
