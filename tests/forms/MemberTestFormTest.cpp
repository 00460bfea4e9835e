// The member test dialog on a scripted member device: its controls, the channel rule of both
// card buttons, a read that always overwrites both boxes, a write of the box's text.
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "FormsFixture.h"
#include "ModalScript.h"
#include "ScriptedMember.h"
#include "qt/ErrorHandlerUnit.h"
#include "qt/FormTextUnit.h"
#include "qt/MemberTestFormUnit.h"
#include "platform/DeviceTextFiles.h"

namespace {

// A device whose files cannot be used: every read raises the virtual device's error.
class TThrowingMember : public TBaseMember {
 protected:
  // The throw comes before anything is assigned, so the output strings stay as the caller passed
  // them. ADeviceErrorIsShownAndTheDialogGoesOn compares the message box with this exact text, so
  // the two must change together.
  bool DoReadCard(bool, std::string&, std::string&, std::string&, std::string&, std::string&, int32_t) override {
    throw EKeyValueFileError("member.txt line 1 has no '='");
  }
};

// Sends a real mouse press and release to the button, so the test goes through the button's signal
// and not straight to a slot. QTest delivers the events to the widget itself, which is why the
// form need not be shown.
void ClickButton(QWidget& form, const char* name) { QTest::mouseClick(Child<QPushButton>(form, name), Qt::LeftButton); }

}  // namespace

// QTest runs the private slots in the order they are declared, and a slot ending in _data supplies
// the rows for the slot of the same name. Each test has its own device, declared ahead of the form
// that uses it, so the device is destroyed last and no recorded call carries over from one test to
// the next.
class TMemberTestFormTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the tests. The error box in ADeviceErrorIsShownAndTheDialogGoesOn is expected
  // to carry this title as its caption.
  void initTestCase() { SetApplicationTitle(Ui(u8"TavrinMovo会员卡接口")); }

  void Window() {
    TScriptedMember device;
    TMemberTestForm form(device, nullptr);
    QCOMPARE(form.objectName(), QString("MemberTestForm"));
    QCOMPARE(form.windowTitle(), Ui(u8"测试"));
    QCOMPARE(form.size(), QSize(441, 311));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    auto* channels = Child<QComboBox>(form, "ChannelCmb");
    QVERIFY(channels->isEditable());
    QCOMPARE(channels->count(), 2);
    QCOMPARE(channels->itemText(0), Ui(u8"酒店会员卡"));
    QCOMPARE(channels->itemText(1), Ui(u8"Tavrin联盟卡"));
    QCOMPARE(channels->currentIndex(), 0);
    QVERIFY(IsProgramIcon(form.windowIcon()));
    // Building the form must not touch the device; calls start with the first click.
    QVERIFY(device.Calls.empty());
  }

  // The last column is the text the control shows, whichever kind it is: a caption for buttons and
  // labels, the content for edits, the current entry for the combo box. A plain literal such as
  // "Beep" is stored by QTest as a QString, so it fits the column.
  void Controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("text");
    QTest::newRow("OpenPortBtn") << "OpenPortBtn" << QRect(24, 16, 75, 25) << Ui(u8"打开串口");
    QTest::newRow("ClosePortBtn") << "ClosePortBtn" << QRect(296, 16, 75, 25) << Ui(u8"关闭串口");
    QTest::newRow("beepBtn") << "beepBtn" << QRect(160, 16, 75, 25) << "Beep";
    QTest::newRow("Label1") << "Label1" << QRect(94, 133, 24, 13) << Ui(u8"卡号");
    QTest::newRow("CardNoEdit") << "CardNoEdit" << QRect(150, 125, 169, 21) << "";
    QTest::newRow("PasswordEdit") << "PasswordEdit" << QRect(150, 165, 169, 21) << "";
    QTest::newRow("Label2") << "Label2" << QRect(94, 173, 27, 13) << Ui(u8"密码:");
    QTest::newRow("ReadCardBtn") << "ReadCardBtn" << QRect(118, 221, 75, 25) << Ui(u8"读卡");
    QTest::newRow("WriteCardBtn") << "WriteCardBtn" << QRect(238, 221, 75, 25) << Ui(u8"写卡");
    QTest::newRow("ChannelCmb") << "ChannelCmb" << QRect(150, 77, 169, 21) << Ui(u8"酒店会员卡");
    QTest::newRow("Label3") << "Label3" << QRect(94, 83, 32, 13) << Ui(u8"类型");
  }

  void Controls() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    TScriptedMember device;
    TMemberTestForm form(device, nullptr);
    // Looked up as a plain QWidget so that one test body serves all four kinds of control.
    auto* control = form.findChild<QWidget*>(name);
    QVERIFY2(control != nullptr, qPrintable(name));
    QCOMPARE(control->geometry(), place);
    QVERIFY(control->isEnabled());
    // The four classes do not derive from one another, so at most one cast below succeeds and sets
    // the text. A control of another kind would leave it empty.
    QString shown;
    if (auto* button = qobject_cast<QPushButton*>(control)) shown = button->text();
    if (auto* label = qobject_cast<QLabel*>(control)) shown = label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(control)) shown = edit->text();
    if (auto* box = qobject_cast<QComboBox*>(control)) shown = box->currentText();
    QCOMPARE(shown, text);
  }

  // Closing comes before any opening, and opening is clicked twice. All four clicks must reach the
  // device, so the form may not filter them by what it believes the port's state to be.
  void PortButtonsCallTheDeviceInTheirOrder() {
    TScriptedMember device;
    TMemberTestForm form(device, nullptr);
    for (const char* button : {"beepBtn", "ClosePortBtn", "OpenPortBtn", "OpenPortBtn"}) ClickButton(form, button);
    std::vector<std::string> operations;
    for (const TMemberCall& call : device.Calls) operations.push_back(call.Operation);
    // The parentheses around the vector keep the macro from splitting the braced list at its
    // commas.
    QCOMPARE(operations, (std::vector<std::string>{"Beep", "ClosePort", "OpenPort", "OpenPort"}));
  }

  // item: the list item chosen, or -1 for a box emptied and then typed into.
  void ChannelRuleOfBothCardButtons_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("channel");
    // The channel is -1 when the box holds exactly the first item's text and 11 for any other
    // text, an empty one included. It makes no difference whether the text was chosen or typed.
    QTest::newRow("first item") << 0 << "" << -1;
    QTest::newRow("second item") << 1 << "" << 11;
    QTest::newRow("emptied box") << -1 << "" << 11;
    QTest::newRow("other typed text") << -1 << Ui(u8"其他卡") << 11;
    QTest::newRow("first item's text typed") << -1 << Ui(u8"酒店会员卡") << -1;
    QTest::newRow("second item's text typed") << -1 << Ui(u8"Tavrin联盟卡") << 11;
    // One trailing blank is enough to give 11, so the text must be compared untrimmed.
    QTest::newRow("first item's text with a blank after it") << -1 << Ui(u8"酒店会员卡 ") << 11;
  }

  void ChannelRuleOfBothCardButtons() {
    QFETCH(int, item);
    QFETCH(QString, typed);
    QFETCH(int, channel);
    TScriptedMember device;
    TMemberTestForm form(device, nullptr);
    auto* channels = Child<QComboBox>(form, "ChannelCmb");
    if (item >= 0) {
      channels->setCurrentIndex(item);
    } else {
      // The form starts on the first item, which would give -1. Emptying the edit must already
      // turn that into 11, so the rule follows the text in the box and not the item chosen
      // earlier.
      channels->lineEdit()->clear();
      // Typed as an input method hands Chinese text over: one committed string.
      QInputMethodEvent typing;
      typing.setCommitString(typed);
      QApplication::sendEvent(channels->lineEdit(), &typing);
      // If the commit did not arrive, the box would stay empty and the rows expecting 11 would
      // pass for the wrong reason.
      QCOMPARE(channels->currentText(), typed);
    }
    ClickButton(form, "ReadCardBtn");
    ClickButton(form, "WriteCardBtn");
    // A failed QCOMPARE leaves the test, so the two elements are indexed only once they are known
    // to exist.
    QCOMPARE(device.Calls.size(), std::size_t{2});
    QCOMPARE(device.Calls[0].Operation, std::string("ReadCard"));
    QCOMPARE(device.Calls[0].Channel, channel);
    QCOMPARE(device.Calls[1].Operation, std::string("WriteCard"));
    QCOMPARE(device.Calls[1].Channel, channel);
  }

  // The result of the read and the values it fills in vary separately, because the boxes must take
  // the values even when the read reports failure. In the last row that means both boxes end up
  // empty instead of keeping the old text.
  void ReadOverwritesBothBoxes_data() {
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("cardNo");
    QTest::addColumn<QString>("password");
    QTest::newRow("read") << true << Ui(u8"12-34 56") << "pw1";
    QTest::newRow("failed, values filled") << false << Ui(u8"会员8") << "pw2";
    QTest::newRow("failed, nothing filled") << false << "" << "";
  }

  void ReadOverwritesBothBoxes() {
    QFETCH(bool, result);
    QFETCH(QString, cardNo);
    QFETCH(QString, password);
    TScriptedMember device;
    device.ReadResult = result;
    // The device works with byte strings, so the expected text is converted on the way in and must
    // come back as the same QString.
    device.CardNo = QStringToAnsi(cardNo);
    device.Password = QStringToAnsi(password);
    TMemberTestForm form(device, nullptr);
    // The old texts differ from those of every row, so a box that was not overwritten shows up,
    // also where the new value is empty.
    Child<QLineEdit>(form, "CardNoEdit")->setText("old card");
    Child<QLineEdit>(form, "PasswordEdit")->setText("old password");
    ClickButton(form, "ReadCardBtn");
    QCOMPARE(device.Calls.size(), std::size_t{1});
    QVERIFY(!device.Calls[0].RequestFlag);
    QCOMPARE(Child<QLineEdit>(form, "CardNoEdit")->text(), cardNo);
    QCOMPARE(Child<QLineEdit>(form, "PasswordEdit")->text(), password);
  }

  // The Chinese and the empty row show that the form passes the text on without checking for
  // digits or for a missing number.
  void WritePassesTheBoxTextAndChangesNothing_data() {
    QTest::addColumn<QString>("cardNo");
    QTest::newRow("digits") << "80001234";
    QTest::newRow("Chinese") << Ui(u8"会员卡一号");
    QTest::newRow("empty") << "";
  }

  void WritePassesTheBoxTextAndChangesNothing() {
    QFETCH(QString, cardNo);
    TScriptedMember device;
    TMemberTestForm form(device, nullptr);
    Child<QLineEdit>(form, "CardNoEdit")->setText(cardNo);
    // This text has to stay in its box, and the check of the recorded values below shows that it
    // does not travel with the write.
    Child<QLineEdit>(form, "PasswordEdit")->setText("kept");
    ClickButton(form, "WriteCardBtn");
    QCOMPARE(device.Calls.size(), std::size_t{1});
    QCOMPARE(device.Calls[0].CardNo, QStringToAnsi(cardNo));
    QCOMPARE(device.Calls[0].Values, std::string("||"));
    QCOMPARE(Child<QLineEdit>(form, "CardNoEdit")->text(), cardNo);
    QCOMPARE(Child<QLineEdit>(form, "PasswordEdit")->text(), QString("kept"));
  }

  // The script's third step can be answered only if the dialog is still there after the exception.
  // Closing it then lets ShowMemberTestForm return.
  void ADeviceErrorIsShownAndTheDialogGoesOn() {
    TThrowingMember device;
    TMessageBoxSeen error;
    TModalScript script;
    script
        .Then("MemberTestForm", Click("ReadCardBtn"))
        .Then(MessageBoxStep, AcknowledgeBox(error))
        .Then("MemberTestForm", [](QWidget* dialog) { dialog->close(); });
    // Blocks until the dialog is closed; the steps run inside its event loop, so error is filled
    // by the time the checks below read it.
    ShowMemberTestForm(nullptr, device);
    QVERIFY2(script.Done(), qPrintable(script.Report()));
    QCOMPARE(error.Text, QString("member.txt line 1 has no '='"));
    QCOMPARE(error.Caption, Ui(u8"TavrinMovo会员卡接口"));
    QCOMPARE(error.Icon, QMessageBox::Critical);
    QVERIFY(IsProgramIcon(error.WindowIcon));
  }

  // Esc, which a dialog takes for Cancel, leaves it open, pressed on the dialog or in an edit;
  // the close box ends it.
  void OnlyTheCloseBoxClosesIt() {
    TScriptedMember device;
    TMemberTestForm form(device, nullptr);
    // Shown without a modal loop, so the keys can be sent straight from the test and no script is
    // needed.
    form.show();
    QTest::keyClick(&form, Qt::Key_Escape);
    // A line edit does not use Esc itself, so the key travels up to the dialog, a second route to
    // the same handling.
    QTest::keyClick(Child<QLineEdit>(form, "CardNoEdit"), Qt::Key_Escape);
    QVERIFY(form.isVisible());
    form.close();
    QVERIFY(!form.isVisible());
  }

  void ShownModallyOverTheDevice() {
    TScriptedMember device;
    device.CardNo = "42";
    TModalScript script;
    script.Then("MemberTestForm", [](QWidget* dialog) {
      // Click only builds an answer; the second pair of parentheses runs it on the dialog at once.
      // That way one step can press several buttons.
      Click("OpenPortBtn")(dialog);
      Click("ReadCardBtn")(dialog);
      QCOMPARE(dialog->findChild<QLineEdit*>("CardNoEdit")->text(), QString("42"));
      dialog->close();
    });
    ShowMemberTestForm(nullptr, device);
    QVERIFY2(script.Done(), qPrintable(script.Report()));
    // Two clicks, two calls: showing the dialog modally adds none of its own.
    QCOMPARE(device.Calls.size(), std::size_t{2});
  }
};

// Supplies main with a QApplication, which widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TMemberTestFormTest)
#include "MemberTestFormTest.moc"
