// The reader options dialog: what it shows for a stored port name and what OK, Cancel and a
// failing save leave in Option.ini.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <sys/stat.h>

#include "FormsFixture.h"
#include "app/DeviceDialogsUnit.h"
#include "ModalScript.h"
#include "qt/ErrorHandlerUnit.h"
#include "qt/OptionFormUnit.h"

namespace {

// Gives the complete file, CRLF line ends included, with nothing but the port name varying. Tests
// can therefore compare the saved file byte for byte and notice any change to the neighbouring
// lines.
std::string IniWithPortName(const std::string& portName) {
  return "[SysOption]\r\n"
         "PolicePortNo=8885\r\n"
         "\r\n"
         "[DoorlockOption]\r\n"
         "DelayMinutes=5\r\n"
         "PortName=" + portName + "\r\n"
         "SaveDoorlockRecord=1\r\n";
}

}  // namespace

class TOptionFormTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetApplicationTitle(Ui(u8"TavrinMovo公安接口")); }

  void Controls() {
    // A host built without a text has no settings file, which is the case the default port below
    // depends on.
    THost host;
    TOptionForm form(host.Option, nullptr);
    QCOMPARE(form.windowTitle(), Ui(u8"VarselZRD700K读卡接口"));
    QCOMPARE(form.findChild<QLabel*>("Label2")->text(), Ui(u8"端    口："));
    auto* list = form.findChild<QComboBox*>("PortNameCmb");
    // The list is shown but cannot be operated, so what OK saves is decided by how the stored name
    // was matched to an entry.
    QVERIFY(!list->isEnabled());
    QVERIFY(!list->isEditable());
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
    QCOMPARE(entries, QStringList({"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "USB1", "USB2", "USB3", "USB4",
                                   "USB5", "USB6", "Auto"}));
    QCOMPARE(list->currentText(), QString("COM1"));  // no Option.ini: the default
    auto* ok = form.findChild<QPushButton*>("OKBtn");
    QCOMPARE(ok->text(), Ui(u8"确定"));
    QVERIFY(ok->isDefault());
    QCOMPARE(form.findChild<QPushButton*>("CancelBtn")->text(), Ui(u8"取消"));
  }

  // A stored name is matched without regard to case and saved in the list's own spelling: "com3"
  // selects and writes "COM3". A name that is not in the list selects nothing, so "COM9" is shown
  // as an empty text and OK writes an empty port name.
  void OkWritesTheListsText_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("USB2") << "USB2" << "USB2";
    QTest::newRow("lower case com3") << "com3" << "COM3";
    QTest::newRow("mixed case auto") << "aUTO" << "Auto";
    QTest::newRow("COM9, not an entry") << "COM9" << "";
    QTest::newRow("empty") << "" << "";
  }

  void OkWritesTheListsText() {
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    THost host(IniWithPortName(stored.toStdString()));
    TMessageBoxSeen restart;
    TModalScript script;
    script
        .Then("OptionForm",
              [&shown](QWidget* dialog) {
                QCOMPARE(dialog->findChild<QComboBox*>("PortNameCmb")->currentText(), shown);
                Click("OKBtn")(dialog);
              })
        .Then(MessageBoxStep, AcknowledgeBox(restart));

    ShowReaderOptionsDialog(host.Option);
    QVERIFY2(script.Done(), qPrintable(script.Report()));
    QCOMPARE(restart.Text, Ui(u8"请重新启动程序,以启用设置的参数！"));
    QCOMPARE(restart.Caption, Ui(u8"提示"));
    QCOMPARE(restart.Icon, QMessageBox::Information);
    QCOMPARE(ReadFileBytes(host.IniPath()), IniWithPortName(shown.toStdString()));
    QCOMPARE(QString::fromStdString(host.Option.PortName()), shown);
  }

  void ClosingWithoutOkLeavesTheFile_data() {
    QTest::addColumn<int>("way");
    QTest::newRow("cancel button") << 0;
    QTest::newRow("Esc") << 1;
    QTest::newRow("close box") << 2;
  }

  void ClosingWithoutOkLeavesTheFile() {
    QFETCH(int, way);
    const std::string ini = IniWithPortName("com3");
    THost host(ini);
    const auto modified = std::filesystem::last_write_time(host.IniPath());
    TModalScript script;
    script.Then("OptionForm", [way](QWidget* dialog) {
      if (way == 0) Click("CancelBtn")(dialog);
      if (way == 1) QTest::keyClick(dialog, Qt::Key_Escape);
      if (way == 2) dialog->close();
    });
    ShowReaderOptionsDialog(host.Option);
    QVERIFY2(script.Done(), qPrintable(script.Report()));
    QCOMPARE(ReadFileBytes(host.IniPath()), ini);
    QVERIFY(std::filesystem::last_write_time(host.IniPath()) == modified);
    QCOMPARE(host.Option.PortName(), std::string("com3"));
  }

  void SaveFailureIsShownAndTheDialogCloses() {
    const std::string ini = IniWithPortName("usb3");
    THost host(ini);
    QVERIFY(::chmod(host.IniPath().c_str(), 0444) == 0);
    TMessageBoxSeen error;
    TModalScript script;
    // The error, then no restart message and no dialog any more.
    script.Then("OptionForm", Click("OKBtn")).Then(MessageBoxStep, AcknowledgeBox(error));
    ShowReaderOptionsDialog(host.Option);
    QVERIFY2(script.Done(), qPrintable(script.Report()));
    QCOMPARE(error.Text, QString::fromStdString("Unable to write to " + host.IniPath()));
    QCOMPARE(error.Caption, Ui(u8"TavrinMovo公安接口"));
    QCOMPARE(error.Icon, QMessageBox::Critical);
    QCOMPARE(ReadFileBytes(host.IniPath()), ini);
    QCOMPARE(host.Option.PortName(), std::string("USB3"));
  }
};

QTEST_MAIN(TOptionFormTest)
#include "OptionFormTest.moc"
