#include "member/forms/MemberTestFormUnit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <string>
#include <utility>

#include "frame/forms/DialogButtonsUnit.h"
#include "frame/forms/ErrorHandlerUnit.h"
#include "frame/forms/FormTextUnit.h"

namespace {

constexpr int32_t HotelCardChannel = -1;
constexpr int32_t AllianceCardChannel = 11;

QString HotelCardText() { return QString::fromUtf8(u8"酒店会员卡"); }

QPushButton* NewButton(QDialog* dialog, const QString& name, const QString& text, int left, int top) {
  auto* button = new QPushButton(text, dialog);
  button->setObjectName(name);
  button->setGeometry(left, top, 75, 25);
  button->setAutoDefault(false);
  return button;
}

QLabel* NewLabel(QDialog* dialog, const QString& name, const QString& text, int left, int top, int width) {
  auto* label = new QLabel(text, dialog);
  label->setObjectName(name);
  label->setGeometry(left, top, width, 13);
  return label;
}

QLineEdit* NewEdit(QDialog* dialog, const QString& name, int top) {
  auto* edit = new QLineEdit(dialog);
  edit->setObjectName(name);
  edit->setGeometry(150, top, 169, 21);
  return edit;
}

}  // namespace

TMemberTestForm::TMemberTestForm(TBaseMember& device, QWidget* owner) : TCloseBoxDialog(owner), device_(device) {
  setObjectName(QStringLiteral("MemberTestForm"));
  setWindowTitle(QString::fromUtf8(u8"测试"));
  SetDialogBorder(this);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSize(8);
  setFont(font);
  setFixedSize(441, 311);

  QPushButton* openPort = NewButton(this, QStringLiteral("OpenPortBtn"), QString::fromUtf8(u8"打开串口"), 24, 16);
  QPushButton* beep = NewButton(this, QStringLiteral("beepBtn"), QStringLiteral("Beep"), 160, 16);
  QPushButton* closePort = NewButton(this, QStringLiteral("ClosePortBtn"), QString::fromUtf8(u8"关闭串口"), 296, 16);

  QLabel* channelLabel = NewLabel(this, QStringLiteral("Label3"), QString::fromUtf8(u8"类型"), 94, 83, 32);
  channelLabel->setFixedSize(32, 13);
  ChannelCmb_ = new QComboBox(this);
  ChannelCmb_->setObjectName(QStringLiteral("ChannelCmb"));
  ChannelCmb_->setEditable(true);
  // Typed text stays in the box only; it never becomes an item.
  ChannelCmb_->setInsertPolicy(QComboBox::NoInsert);
  ChannelCmb_->addItems({HotelCardText(), QString::fromUtf8(u8"Tavrin联盟卡")});
  ChannelCmb_->setCurrentIndex(0);
  ChannelCmb_->setGeometry(150, 77, 169, 21);
  channelLabel->setBuddy(ChannelCmb_);

  QLabel* cardNoLabel = NewLabel(this, QStringLiteral("Label1"), QString::fromUtf8(u8"卡号"), 94, 133, 24);
  CardNoEdit_ = NewEdit(this, QStringLiteral("CardNoEdit"), 125);
  cardNoLabel->setBuddy(CardNoEdit_);
  QLabel* passwordLabel = NewLabel(this, QStringLiteral("Label2"), QString::fromUtf8(u8"密码:"), 94, 173, 27);
  PasswordEdit_ = NewEdit(this, QStringLiteral("PasswordEdit"), 165);
  passwordLabel->setBuddy(PasswordEdit_);

  QPushButton* readCard = NewButton(this, QStringLiteral("ReadCardBtn"), QString::fromUtf8(u8"读卡"), 118, 221);
  QPushButton* writeCard = NewButton(this, QStringLiteral("WriteCardBtn"), QString::fromUtf8(u8"写卡"), 238, 221);

  // The virtual device raises an error for a file it cannot use; it is shown like any other.
  const auto onClick = [this](QPushButton* button, std::function<void()> action) {
    connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] { RunGuarded(this, action); });
  };
  onClick(openPort, [this] { device_.OpenPort(); });
  onClick(closePort, [this] { device_.ClosePort(); });
  onClick(beep, [this] { device_.Beep(); });
  onClick(readCard, [this] { ReadCardBtnClick(); });
  onClick(writeCard, [this] { WriteCardBtnClick(); });
}

int32_t TMemberTestForm::Channel() const {
  return ChannelCmb_->currentText() == HotelCardText() ? HotelCardChannel : AllianceCardChannel;
}

void TMemberTestForm::ReadCardBtnClick() {
  std::string cardNo, password, expireDate, guestName, score;
  device_.ReadCard(false, cardNo, password, expireDate, guestName, score, Channel());
  CardNoEdit_->setText(AnsiToQString(cardNo));
  PasswordEdit_->setText(AnsiToQString(password));
}

void TMemberTestForm::WriteCardBtnClick() {
  device_.WriteCard(QStringToAnsi(CardNoEdit_->text()), {}, {}, {}, Channel());
}

void ShowMemberTestForm(QWidget* owner, TBaseMember& device) {
  TMemberTestForm form(device, owner);
  form.exec();
}
