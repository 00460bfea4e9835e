// The administrator password prompt and the change-password dialog, driven as a user would.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <sys/stat.h>

#include "FormsFixture.h"
#include "ModalScript.h"
#include "qt/ErrorHandlerUnit.h"
#include "frame/AdminPasswordUnit.h"
#include "qt/ChangePasswordFormUnit.h"
#include "qt/CheckPasswordFormUnit.h"

namespace {

// Every line of a settings file beside the password, which a change must leave as they are.
const std::string OtherLines =
    "; settings of the front desk\r\n"
    "[SysOption]\r\n"
    "PolicePortNo=9000\r\n"
    "Extra=kept\r\n"
    "\r\n"
    "[DoorlockOption]\r\n"
    "PortName=USB2\r\n"
    "DelayMinutes=15\r\n";

}  // namespace

// Tests that look at controls build the form directly. Those that follow the user's path call
// CheckAdminPassword or ShowChangePasswordDialog, which block until the dialog closes, and let a
// TModalScript answer from inside. The host gives each test its own settings.
class TPasswordFormsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetApplicationTitle(Ui(u8"TavrinMovo公安接口")); }

  // An empty iniText means that no password is stored, and the default applies. Blanks and tabs
  // around the entry are dropped, but case and inner blanks count.
  void PromptChecksTrimmedEntry_data() {
    QTest::addColumn<QByteArray>("iniText");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("default password") << QByteArray() << "qorvex" << true;
    QTest::newRow("default with blanks and tabs around") << QByteArray() << "  qorvex\t " << true;
    QTest::newRow("default in other case") << QByteArray() << "Qorvex" << false;
    QTest::newRow("inner blank kept") << QByteArray() << "qor vex" << false;
    // A password stored as plain text must still be accepted, inner blanks included.
    QTest::newRow("plain stored password") << QByteArray("[SysOption]\r\nPassword=front desk 7\r\n")
                                           << "front desk 7" << true;
    // Once a password is stored, the default must stop working.
    QTest::newRow("default no longer valid") << QByteArray("[SysOption]\r\nPassword=front desk 7\r\n")
                                             << "qorvex" << false;
    // Made by the program's own function and not written out here, so the rows do not depend on
    // how the stored form looks.
    const QByteArray hash = QByteArray::fromStdString(MakeStoredPassword("s3cret"));
    const QByteArray hashed = "[SysOption]\r\nPassword=" + hash + "\r\n";
    QTest::newRow("hashed stored password") << hashed << " s3cret" << true;
    // A stored hash must be verified as a hash. If it were compared as plain text, copying the
    // line from the settings file would open the prompt.
    QTest::newRow("hash text itself refused") << hashed << QString::fromLatin1(hash) << false;
  }

  void PromptChecksTrimmedEntry() {
    QFETCH(QByteArray, iniText);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    THost host(iniText.toStdString());
    TMessageBoxSeen refusal;
    TModalScript script;
    script.Then("CheckPasswordForm", EnterPassword(typed));
    // A refusal brings the message and then the same prompt again, which has to be cancelled for
    // the call to return false. For an accepted entry no such steps are added, so any further
    // dialog counts as a failure.
    if (!accepted) script.Then(MessageBoxStep, AcknowledgeBox(refusal)).Then("CheckPasswordForm", Click("btnCancel"));

    QCOMPARE(CheckAdminPassword(nullptr, host.SysOption), accepted);
    QVERIFY2(script.Done(), qPrintable(script.Report()));
    if (!accepted) {
      QCOMPARE(refusal.Text, Ui(u8"密码错误 ！"));
      QCOMPARE(refusal.Caption, Ui(u8"提示"));
      QCOMPARE(refusal.Icon, QMessageBox::Critical);
      QCOMPARE(refusal.ButtonCount, 1);
    }
  }

  // Repeated refusals must neither close the prompt nor block it: the fourth entry is still
  // accepted.
  void ThreeWrongEntriesThenTheRightOne() {
    THost host;
    // Declared before the script because its answers write into these elements.
    TMessageBoxSeen refusals[3];
    TModalScript script;
    const QString wrong[3] = {"first", "second", "third"};
    for (int i = 0; i < 3; ++i) {
      // The counter is captured by value, since the answers run long after the loop has ended; a
      // reference would no longer refer to a living variable. The array outlives the script and
      // can be captured by reference.
      script.Then("CheckPasswordForm", [i, &wrong](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>("edtPswd");
        // After a refusal the entry keeps its text and has the focus again, although the
        // click had moved the focus to the button.
        if (i > 0) {
          // On the second pass, with i at 1, the entry must still read "first". EnterPassword then
          // clears it before typing "second".
          QCOMPARE(edit->text(), wrong[i - 1]);
          QCOMPARE(dialog->focusWidget(), edit);
        }
        EnterPassword(wrong[i])(dialog);
      });
      script.Then(MessageBoxStep, AcknowledgeBox(refusals[i]));
    }
    script.Then("CheckPasswordForm", EnterPassword("qorvex"));

    // All seven steps run within this one call: three entries with their refusals and the final
    // entry.
    QVERIFY(CheckAdminPassword(nullptr, host.SysOption));
    QVERIFY2(script.Done(), qPrintable(script.Report()));
    for (const TMessageBoxSeen& refusal : refusals) QCOMPARE(refusal.Text, Ui(u8"密码错误 ！"));
  }

  void PromptControls() {
    THost host;
    TCheckPasswordForm form(host.SysOption, nullptr);
    QCOMPARE(form.windowTitle(), Ui(u8"请输入管理员密码"));
    QCOMPARE(form.findChild<QLabel*>("Label1")->text(), Ui(u8"密码："));
    QVERIFY(!form.findChild<QLabel*>("Image1")->pixmap().isNull());
    // The entry must not display what is typed.
    QCOMPARE(form.findChild<QLineEdit*>("edtPswd")->echoMode(), QLineEdit::Password);
    auto* ok = form.findChild<QPushButton*>("btnOK");
    QCOMPARE(ok->text(), Ui(u8"确定"));
    QVERIFY(ok->isDefault());
    QCOMPARE(form.findChild<QPushButton*>("btnCancel")->text(), Ui(u8"取消"));
  }

  // The numbers stand for the three branches in the test's answer below.
  void PromptClosedOtherwiseGivesCancel_data() {
    QTest::addColumn<int>("way");
    QTest::newRow("cancel button") << 0;
    QTest::newRow("Esc") << 1;
    QTest::newRow("close box") << 2;
  }

  // The right password is already in the box, so a false result can come only from the way the
  // prompt was closed. With a wrong entry the test would prove nothing.
  void PromptClosedOtherwiseGivesCancel() {
    QFETCH(int, way);
    THost host;
    TModalScript script;
    script.Then("CheckPasswordForm", [way](QWidget* dialog) {
      // The right password typed, but not confirmed.
      QTest::keyClicks(dialog->findChild<QLineEdit*>("edtPswd"), "qorvex");
      if (way == 0) Click("btnCancel")(dialog);
      // Sent to the edit, where the focus is while typing; the edit leaves Esc unused and it
      // reaches the dialog.
      if (way == 1) QTest::keyClick(dialog->findChild<QLineEdit*>("edtPswd"), Qt::Key_Escape);
      if (way == 2) dialog->close();
    });
    QVERIFY(!CheckAdminPassword(nullptr, host.SysOption));
    QVERIFY2(script.Done(), qPrintable(script.Report()));
  }

  // The edit hands Return on to the dialog, which presses its default button. This relies on btnOK
  // being the default, as PromptControls checks.
  void EnterConfirmsThePrompt() {
    THost host;
    TModalScript script;
    script.Then("CheckPasswordForm", [](QWidget* dialog) {
      auto* edit = dialog->findChild<QLineEdit*>("edtPswd");
      QTest::keyClicks(edit, "qorvex");
      QTest::keyClick(edit, Qt::Key_Return);
    });
    QVERIFY(CheckAdminPassword(nullptr, host.SysOption));
    QVERIFY2(script.Done(), qPrintable(script.Report()));
  }

  void ChangeControls() {
    THost host;
    TChangePasswordForm form(host.SysOption, nullptr);
    QCOMPARE(form.windowTitle(), Ui(u8"更改管理员密码"));
    QCOMPARE(form.findChild<QLabel*>("Label1")->text(), Ui(u8"新密码："));
    QCOMPARE(form.findChild<QLabel*>("Label2")->text(), Ui(u8"新密码确认："));
    // Both entries hide their text, so the user cannot see a typing error; the second entry exists
    // to catch it.
    QCOMPARE(form.findChild<QLineEdit*>("edtPswd")->echoMode(), QLineEdit::Password);
    QCOMPARE(form.findChild<QLineEdit*>("edtConfirmPswd")->echoMode(), QLineEdit::Password);
    QVERIFY(form.findChild<QPushButton*>("btnOK")->isDefault());
    QVERIFY(!form.findChild<QLabel*>("Image1")->pixmap().isNull());
  }

  // The entries differ in the case of the last letter alone, so a comparison that ignores case
  // would wrongly let them through.
  void ChangeWithDifferingEntriesIsRefused() {
    THost host(OtherLines);
    const std::string before = ReadFileBytes(host.IniPath());
    TMessageBoxSeen refusal;
    TModalScript script;
    script
        .Then("ChangePasswordForm",
              [](QWidget* dialog) {
                QTest::keyClicks(dialog->findChild<QLineEdit*>("edtPswd"), "alpha");
                QTest::keyClicks(dialog->findChild<QLineEdit*>("edtConfirmPswd"), "alphA");
                Click("btnOK")(dialog);
              })
        .Then(MessageBoxStep, AcknowledgeBox(refusal))
        .Then("ChangePasswordForm", [](QWidget* dialog) {
          // Both texts are kept after the refusal, so the user can correct one of them without
          // typing both again.
          QCOMPARE(dialog->findChild<QLineEdit*>("edtPswd")->text(), QString("alpha"));
          QCOMPARE(dialog->findChild<QLineEdit*>("edtConfirmPswd")->text(), QString("alphA"));
          Click("btnCancel")(dialog);
        });

    ShowChangePasswordDialog(nullptr, host.SysOption);
    QVERIFY2(script.Done(), qPrintable(script.Report()));
    QCOMPARE(refusal.Text, Ui(u8"您两次输入的密码不一致，请重新输入！"));
    QCOMPARE(refusal.Caption, Ui(u8"提示"));
    QCOMPARE(refusal.Icon, QMessageBox::Critical);
    // OtherLines has no password line, so the default must still be in effect, and the file must
    // be byte for byte what it was.
    QCOMPARE(host.SysOption.Password(), std::string("qorvex"));
    QCOMPARE(ReadFileBytes(host.IniPath()), before);
  }

  // Follows one change from end to end: the dialog accepts it, the file receives it without losing
  // other settings, and the next prompt goes by it.
  void EqualChangeIsStoredAsHashAndTakesEffect() {
    THost host(OtherLines);
    TMessageBoxSeen success;
    {
      // The inner scope ends this script before the next one is created further down. Two living
      // scripts would both poll the same top widget and disturb each other's steps.
      TModalScript script;
      script
          .Then("ChangePasswordForm",
                [](QWidget* dialog) {
                  // Only the second entry has a trailing blank: both trim to the same text.
                  QTest::keyClicks(dialog->findChild<QLineEdit*>("edtPswd"), "night shift");
                  QTest::keyClicks(dialog->findChild<QLineEdit*>("edtConfirmPswd"), "night shift ");
                  Click("btnOK")(dialog);
                })
          .Then(MessageBoxStep, AcknowledgeBox(success));
      ShowChangePasswordDialog(nullptr, host.SysOption);
      QVERIFY2(script.Done(), qPrintable(script.Report()));
    }
    QCOMPARE(success.Text, Ui(u8"管理员密码更改成功！"));
    QCOMPARE(success.Caption, Ui(u8"提示"));
    QCOMPARE(success.Icon, QMessageBox::Information);

    // The file holds every line it held, and the password as a hash only.
    const std::string file = ReadFileBytes(host.IniPath());
    // The typed password must not appear anywhere in the file.
    QVERIFY(file.find("night shift") == std::string::npos);
    // Goes through OtherLines one line at a time and looks for each, CRLF included, anywhere in
    // the saved file, so the place where the password line was added does not matter. The first
    // line has 28 characters: end is 28, from becomes 30, and the next search finds end at 41,
    // giving the 13 characters of "[SysOption]" and its line end. The loop stops when no CRLF is
    // left.
    std::size_t from = 0;
    for (std::size_t end; (end = OtherLines.find("\r\n", from)) != std::string::npos; from = end + 2)
      QVERIFY2(file.find(OtherLines.substr(from, end - from + 2)) != std::string::npos,
               OtherLines.substr(from, end - from).c_str());
    // A second object reads the file afresh, so the checks below test what was saved and not what
    // host.SysOption holds in memory.
    TSysOption reloaded(host.IniPath());
    reloaded.Load();
    QVERIFY(IsHashedPassword(reloaded.Password()));
    QCOMPARE(reloaded.Password(), host.SysOption.Password());
    // A setting that was not changed must still load with its old value.
    QCOMPARE(reloaded.PolicePortNo, 9000);
    QVERIFY(file.find("Password=" + reloaded.Password() + "\r\n") != std::string::npos);

    // The next prompt takes the new password and refuses the old one.
    TMessageBoxSeen refusal;
    TModalScript next;
    // The old password goes first, so its refusal is seen while the prompt stays open for the new
    // one. The call returning true then belongs to the second entry.
    next.Then("CheckPasswordForm", EnterPassword("qorvex"))
        .Then(MessageBoxStep, AcknowledgeBox(refusal))
        .Then("CheckPasswordForm", EnterPassword("night shift"));
    QVERIFY(CheckAdminPassword(nullptr, host.SysOption));
    QVERIFY2(next.Done(), qPrintable(next.Report()));
  }

  // Three blanks in the first entry and nothing in the second both trim to an empty text, so they
  // count as equal. The prompt then accepts a single blank for the same reason, which shows that
  // an empty password takes effect and does not fall back to the default.
  void EmptyNewPasswordIsAccepted() {
    THost host;
    TMessageBoxSeen success;
    // One script serves both calls below: the first two steps belong to the change dialog and the
    // last one to the prompt. If the change dialog stayed open after the success message, the
    // third step would not match it.
    TModalScript script;
    script
        .Then("ChangePasswordForm",
              [](QWidget* dialog) {
                QTest::keyClicks(dialog->findChild<QLineEdit*>("edtPswd"), "   ");
                Click("btnOK")(dialog);
              })
        .Then(MessageBoxStep, AcknowledgeBox(success))
        .Then("CheckPasswordForm", EnterPassword(" "));
    ShowChangePasswordDialog(nullptr, host.SysOption);
    QVERIFY(CheckAdminPassword(nullptr, host.SysOption));
    QVERIFY2(script.Done(), qPrintable(script.Report()));
    QCOMPARE(success.Text, Ui(u8"管理员密码更改成功！"));
  }

  void SaveFailureIsShownAndKeepsTheDialogOpen() {
    THost host(OtherLines);
    // The file stays readable, so its bytes can still be taken below, but it can no longer be
    // written by a user without root rights.
    QVERIFY(::chmod(host.IniPath().c_str(), 0444) == 0);
    const std::string before = ReadFileBytes(host.IniPath());
    TMessageBoxSeen error;
    TModalScript script;
    script
        .Then("ChangePasswordForm",
              [](QWidget* dialog) {
                QTest::keyClicks(dialog->findChild<QLineEdit*>("edtPswd"), "late");
                QTest::keyClicks(dialog->findChild<QLineEdit*>("edtConfirmPswd"), "late");
                Click("btnOK")(dialog);
              })
        .Then(MessageBoxStep, AcknowledgeBox(error))
        // No success message: the dialog itself comes back.
        .Then("ChangePasswordForm", Click("btnCancel"));
    // Returns only through the cancel step, since the failed save leaves the dialog open.
    ShowChangePasswordDialog(nullptr, host.SysOption);
    QVERIFY2(script.Done(), qPrintable(script.Report()));
    QCOMPARE(error.Text, QString::fromStdString("Unable to write to " + host.IniPath()));
    QCOMPARE(error.Caption, Ui(u8"TavrinMovo公安接口"));
    QCOMPARE(error.Icon, QMessageBox::Critical);
    // A failed save must leave the old content whole, not a shortened or half-written file.
    QCOMPARE(ReadFileBytes(host.IniPath()), before);
    // The new password is in effect until the program ends.
    QVERIFY(VerifyPassword("late", host.SysOption.Password()));
  }
};

QTEST_MAIN(TPasswordFormsTest)
#include "PasswordFormsTest.moc"
