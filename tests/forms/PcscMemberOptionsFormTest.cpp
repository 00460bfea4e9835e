// The PC/SC member-card device's options dialog: what it shows of the readers, the card and the
// key file, its refresh, and the member program's device choice that opens it.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <sys/stat.h>

#include <memory>

#include "FormsFixture.h"
#include "ModalScript.h"
#include "app/MemberDeviceUnit.h"
#include "qt/PcscMemberOptionsUnit.h"

namespace {

QString Text(QWidget& form, const char* name) {
  if (auto* memo = form.findChild<QPlainTextEdit*>(name)) return memo->toPlainText();
  return Child<QLineEdit>(form, name)->text();
}

}  // namespace

class TPcscMemberOptionsFormTest : public QObject {
  Q_OBJECT

 private slots:
  void ShowsTheReadersTheCardAndTheKeyAndRefreshes() {
    std::vector<TPcscMemberStatus> statuses = {
        {"", {{"ACS ACR122U PICC Interface 00 00", true}, {"Other Reader 01 00", false}},
         "ACS ACR122U PICC Interface 00 00", "04A1B2C3", Ansi(u8"使用 member.key 的密钥")},
        {"Service not available.", {}, "", "", Ansi(u8"无 member.key，使用出厂密钥")},
        {"", {}, "", "", Ansi(u8"无 member.key，使用出厂密钥")}};
    std::size_t asked = 0;
    TPcscMemberOptionsForm form([&] { return statuses.at(asked++); }, nullptr);
    QCOMPARE(asked, std::size_t{1});
    QCOMPARE(Text(form, "ReadersMemo"), Ui(u8"ACS ACR122U PICC Interface 00 00  (有卡)\nOther Reader 01 00"));
    QCOMPARE(Text(form, "ReaderEdit"), QString("ACS ACR122U PICC Interface 00 00"));
    QCOMPARE(Text(form, "CardUidEdit"), QString("04A1B2C3"));
    QCOMPARE(Text(form, "KeyFileEdit"), Ui(u8"使用 member.key 的密钥"));

    QTest::mouseClick(Child<QPushButton>(form, "RefreshBtn"), Qt::LeftButton);
    QCOMPARE(asked, std::size_t{2});
    QCOMPARE(Text(form, "ReadersMemo"), Ui(u8"智能卡服务不可用：Service not available."));
    QCOMPARE(Text(form, "ReaderEdit"), Ui(u8"(没有放着卡的读卡器)"));
    QCOMPARE(Text(form, "CardUidEdit"), QString());
    QCOMPARE(Text(form, "KeyFileEdit"), Ui(u8"无 member.key，使用出厂密钥"));

    QTest::mouseClick(Child<QPushButton>(form, "RefreshBtn"), Qt::LeftButton);
    QCOMPARE(Text(form, "ReadersMemo"), Ui(u8"(没有读卡器)"));
  }

  // The device's options, as the Option command shows them: the dialog of the device that
  // Option.ini names, here without a reader in reach of the test; the key file's state is shown,
  // never the key.
  void TheDeviceSettingChoosesTheOptionsDialog_data() {
    QTest::addColumn<QString>("memberOptions");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("keyFileMode");
    QTest::addColumn<QString>("keyFileShown");
    QTest::newRow("no setting") << "" << "VirtualDeviceOptionsForm" << "" << "";
    QTest::newRow("virtual") << "Device=virtual" << "VirtualDeviceOptionsForm" << "" << "";
    QTest::newRow("pcsc, no key file") << "Device=pcsc" << "PcscMemberOptionsForm" << "" << Ui(u8"无 member.key，使用出厂密钥");
    QTest::newRow("pcsc, key file") << "Device=Pcsc" << "PcscMemberOptionsForm" << "600" << Ui(u8"使用 member.key 的密钥");
    QTest::newRow("pcsc, unsafe key file") << "Device=pcsc" << "PcscMemberOptionsForm" << "644" << Ui(u8"permissions 0644");
  }

  void TheDeviceSettingChoosesTheOptionsDialog() {
    QFETCH(QString, memberOptions);
    QFETCH(QString, dialog);
    QFETCH(QString, keyFileMode);
    QFETCH(QString, keyFileShown);
    THost host("[MemberOption]\r\n" + memberOptions.toStdString() + "\r\n");
    if (!keyFileMode.isEmpty()) {
      WriteFileBytes(host.Folder / "member.key", "0123456789AB\n");
      chmod((host.Folder / "member.key").c_str(), keyFileMode.toUInt(nullptr, 8));
    }
    const std::unique_ptr<TBaseMember> device = CreateMemberDevice(host.Option, host.Folder.Folder(), host.LogFile);
    QString shownKeyFile;
    TModalScript script;
    script.Then(dialog, [&shownKeyFile](QWidget* form) {
      if (auto* edit = form->findChild<QLineEdit*>("KeyFileEdit")) shownKeyFile = edit->text();
      Click("OKBtn")(form);
    });
    device->ShowOptions();
    QVERIFY2(script.Done(), qPrintable(script.Report()));
    QVERIFY2(shownKeyFile.contains(keyFileShown), qPrintable(shownKeyFile));
    QVERIFY2(!shownKeyFile.contains("0123"), qPrintable(shownKeyFile));
  }

  void ADeviceSettingThatNamesNoDeviceIsRefused() {
    THost host("[MemberOption]\r\nDevice=serial\r\n");
    QVERIFY_THROWS_EXCEPTION(EMemberDeviceError, CreateMemberDevice(host.Option, host.Folder.Folder(), host.LogFile));
  }
};

QTEST_MAIN(TPcscMemberOptionsFormTest)
#include "PcscMemberOptionsFormTest.moc"
