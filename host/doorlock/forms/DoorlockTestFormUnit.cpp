#include "doorlock/forms/DoorlockTestFormUnit.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <string>
#include <utility>

#include "doorlock/RoomCardIssueUnit.h"
#include "frame/forms/DialogButtonsUnit.h"
#include "frame/forms/ErrorHandlerUnit.h"
#include "frame/forms/FormTextUnit.h"

namespace {

constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int EditHeight = 21;

QString Text(std::u8string_view text) {
  return QString::fromUtf8(reinterpret_cast<const char*>(text.data()), static_cast<qsizetype>(text.size()));
}

QString DialogDateTime(double dateTime) {
  return AnsiToQString(FormatDateTime("yyyy-mm-dd hh:nn:ss", DecodeOleDateTime(dateTime)));
}

}  // namespace

TDoorlockTestForm::TDoorlockTestForm(TBaseDoorlock& device, TDoorlockRecordManager& store,
                                     const TSysOption& sysOption, TClock clock)
    : device_(device), store_(store), sysOption_(sysOption), clock_(std::move(clock)) {
  setObjectName(QStringLiteral("DoorlockTestForm"));
  setWindowTitle(Text(u8"测试"));
  SetDialogBorder(this);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSize(8);
  setFont(font);
  setFixedSize(599, 394);
  CreateControls();
  FormCreate();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TDoorlockTestForm::CreateControls() {
  NewButton(QStringLiteral("OpenPortBtn"), Text(u8"打开串口"), 144, 24, [this] { device_.OpenPort(); });
  NewButton(QStringLiteral("beepBtn"), QStringLiteral("Beep"), 280, 24, [this] { device_.Beep(); });
  NewButton(QStringLiteral("ClosePortBtn"), Text(u8"关闭串口"), 424, 24, [this] { device_.ClosePort(); });

  NewLabel(QStringLiteral("Label2"), Text(u8"楼号:"), 104, 152);
  RoomBuildingCodeTxt_ = NewEdit(QStringLiteral("RoomBuildingCodeTxt"), QStringLiteral("00"), 160, 152, 71);
  NewLabel(QStringLiteral("Label3"), Text(u8"楼层:"), 248, 152);
  RoomFloorCodeTxt_ = NewEdit(QStringLiteral("RoomFloorCodeTxt"), QStringLiteral("01"), 280, 152, 71);
  NewLabel(QStringLiteral("Label4"), Text(u8"房号:"), 392, 152);
  RoomNoTxt_ = NewEdit(QStringLiteral("RoomNoTxt"), QStringLiteral("01"), 424, 152, 71);

  NewLabel(QStringLiteral("Label7"), Text(u8"起始时间："), 96, 200);
  CheckInDateTimeTxt_ = NewEdit(QStringLiteral("CheckInDateTimeTxt"), QString(), 160, 200, 121);
  NewLabel(QStringLiteral("Label8"), Text(u8"到"), 304, 200);
  CheckOutDateTimeTxt_ = NewEdit(QStringLiteral("CheckOutDateTimeTxt"), QString(), 336, 200, 121);

  NewButton(QStringLiteral("WriteCardBtn"), Text(u8"写卡"), 424, 248, [this] { WriteCardBtnClick(); });
  IsCopyCheckBox_ = new QCheckBox(Text(u8"复制"), this);
  IsCopyCheckBox_->setObjectName(QStringLiteral("IsCopyCheckBox"));
  IsCopyCheckBox_->setGeometry(320, 256, 57, 17);

  NewLabel(QStringLiteral("Label1"), Text(u8"卡号"), 104, 312);
  CardNoTxt_ = NewEdit(QStringLiteral("CardNoTxt"), QString(), 160, 304, 121);
  NewButton(QStringLiteral("ReadCardBtn"), Text(u8"读卡"), 320, 304, [this] { ReadCardBtnClick(); });
  NewButton(QStringLiteral("EraseCardBtn"), Text(u8"销卡"), 424, 304, [this] { device_.EraseCard(); });
}

void TDoorlockTestForm::NewButton(const QString& name, const QString& caption, int left, int top,
                                  std::function<void()> action) {
  auto* button = new QPushButton(caption, this);
  button->setObjectName(name);
  button->setGeometry(left, top, ButtonWidth, ButtonHeight);
  // Enter in an edit must not press a button: the dialog ends only by its close box.
  button->setAutoDefault(false);
  // Every action calls the device; an error it raises is shown, never left to the event loop.
  connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] { RunGuarded(this, action); });
}

QLineEdit* TDoorlockTestForm::NewEdit(const QString& name, const QString& text, int left, int top, int width) {
  auto* edit = new QLineEdit(text, this);
  edit->setObjectName(name);
  edit->setGeometry(left, top, width, EditHeight);
  return edit;
}

void TDoorlockTestForm::NewLabel(const QString& name, const QString& caption, int left, int top) {
  auto* label = new QLabel(caption, this);
  label->setObjectName(name);
  label->move(left, top);
  label->adjustSize();
}

void TDoorlockTestForm::FormCreate() {
  const double now = EncodeOleDateTime(clock_());
  CheckInDateTimeTxt_->setText(DialogDateTime(IncMinutes(now, -60)));
  CheckOutDateTimeTxt_->setText(DialogDateTime(IncMinutes(now, 2 * 1440)));
}

void TDoorlockTestForm::ReadCardBtnClick() {
  int64_t cardNo = 0;
  device_.ReadCard(cardNo);
  CardNoTxt_->setText(QString::number(cardNo));
}

void TDoorlockTestForm::WriteCardBtnClick() {
  // Both texts are read before anything is stored or issued. Unlike a request, no delays apply.
  TRoomCardIssue issue;
  issue.BuildingCode = QStringToAnsi(RoomBuildingCodeTxt_->text());
  issue.FloorCode = QStringToAnsi(RoomFloorCodeTxt_->text());
  issue.RoomCode = QStringToAnsi(RoomNoTxt_->text());
  issue.CheckInTime = StrToDateTime(QStringToAnsi(CheckInDateTimeTxt_->text()), clock_());
  issue.CheckOutTime = StrToDateTime(QStringToAnsi(CheckOutDateTimeTxt_->text()), clock_());
  issue.IsCopy = IsCopyCheckBox_->isChecked();
  issue.GuestName = "Test";
  int64_t cardNo = 0;
  IssueRoomCard(issue, &device_, store_, sysOption_, clock_, cardNo);
}

void ShowDoorlockTestForm(TBaseDoorlock& device, TDoorlockRecordManager& store, const TSysOption& sysOption) {
  TDoorlockTestForm form(device, store, sysOption);
  form.exec();
}
