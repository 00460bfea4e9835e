/*
 * Builds the complete dialog in the form's constructor: a folder row, a card row if the file could
 * not be parsed or names no CardNo, then a row for each listed key the file holds.
 * ShowVirtualDoorlockOptions creates the form on the stack and runs it modally, so each opening
 * reads the file afresh.
 */
#include "doorlock/forms/VirtualDoorlockOptionsUnit.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>
#include <optional>
#include <string_view>

#include "frame/forms/DialogButtonsUnit.h"
#include "platform/KeyValueFile.h"

namespace {

// What encoder.txt says about the card, in the order a written card lists its keys.
constexpr std::array<std::string_view, 10> ShownKeys = {"LastCardNo", "CardNo",       "RegisterId",
                                                        "BuildingCode", "FloorCode", "RoomCode",
                                                        "GuestName",  "CheckInTime", "CheckOutTime",
                                                        "IsCopy"};

// The length is passed explicitly because a string_view need not end in a null byte.
QString Utf8Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* NewValueLabel(const QString& name, const QString& text, QWidget* owner) {
  auto* label = new QLabel(text, owner);
  label->setObjectName(name);
  // Plain text keeps Qt from detecting markup: a guest name such as "<b>A</b>" appears with its
  // tags instead of in bold.
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

TVirtualDoorlockOptionsForm::TVirtualDoorlockOptionsForm(const std::string& folder, QWidget* owner)
    : QDialog(owner) {
  setObjectName(QStringLiteral("VirtualDoorlockOptionsForm"));
  setWindowTitle(QString::fromUtf8(u8"虚拟发卡器"));
  SetDialogBorder(this);

  auto* fields = new QFormLayout;
  fields->addRow(QString::fromUtf8(u8"文件夹:"), NewValueLabel(QStringLiteral("FolderLbl"), Utf8Text(folder), this));

  // Simple concatenation, so folder must end in a separator: "data/" gives "data/encoder.txt", but
  // "data" would give "dataencoder.txt".
  const std::string encoderFile = folder + "encoder.txt";
  std::optional<TKeyValues> keys;
  QString problem;
  try {
    // If this throws, keys stays empty, so the error text takes the card row and no key rows
    // follow.
    keys = ReadKeyValueFile(encoderFile);
  } catch (const EKeyValueFileError& error) {
    problem = Utf8Text(error.what());
  }
  if (!problem.isEmpty()) {
    fields->addRow(QString::fromUtf8(u8"卡:"), NewValueLabel(QStringLiteral("CardLbl"), problem, this));
  } else if (!keys || !keys->contains("CardNo")) {
    fields->addRow(QString::fromUtf8(u8"卡:"), NewValueLabel(QStringLiteral("CardLbl"), QString::fromUtf8(u8"无卡"), this));
  }
  // Independent of the card row above: a file with LastCardNo but no CardNo shows both "无卡" and
  // the LastCardNo row.
  if (keys) {
    for (const std::string_view key : ShownKeys)
      if (const auto found = keys->find(std::string(key)); found != keys->end())
        fields->addRow(Utf8Text(key) + ":", NewValueLabel(Utf8Text(key) + "Lbl", Utf8Text(found->second), this));
  }

  auto* okButton = new QPushButton(QString::fromUtf8(u8"确定"), this);
  okButton->setObjectName(QStringLiteral("OKBtn"));
  okButton->setDefault(true);
  connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  // The dialog follows its content's size hint and the user cannot resize it, so longer values
  // widen the window.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addLayout(fields);
  layout->addWidget(okButton, 0, Qt::AlignRight);
}

void ShowVirtualDoorlockOptions(QWidget* owner, const std::string& folder) {
  TVirtualDoorlockOptionsForm form(folder, owner != nullptr ? owner : QApplication::activeWindow());
  form.exec();
}
