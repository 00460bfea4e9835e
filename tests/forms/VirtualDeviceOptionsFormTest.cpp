// The options dialog that both virtual devices show: the device's folder and its card file as it
// stands, with the program's icon.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <filesystem>
#include <string>

#include "FormsFixture.h"
#include "app/DeviceDialogsUnit.h"
#include "ModalScript.h"
#include "qt/VirtualDeviceOptionsFormUnit.h"
#include "platform/VirtualDeviceFiles.h"

class TVirtualDeviceOptionsFormTest : public QObject {
  Q_OBJECT

 private slots:
  // card: what the card file holds; null: no file; "loop": a link to itself, which cannot be read.
  void ShowsTheFolderAndTheCard_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shown");
    QTest::newRow("encoder with a card") << "encoder" << Ui(u8"LastCardNo=5\nCardNo=5\nGuestName=张三\n")
                                         << Ui(u8"卡 (encoder.txt)：") << Ui(u8"LastCardNo=5\nCardNo=5\nGuestName=张三\n");
    QTest::newRow("member card") << "member" << Ui(u8"CardNo=8001\nGuestName=张三\n") << Ui(u8"卡 (member.txt)：")
                                 << Ui(u8"CardNo=8001\nGuestName=张三\n");
    QTest::newRow("no card") << "member" << QString() << Ui(u8"卡 (member.txt)：") << Ui(u8"(无卡：member.txt 不存在)");
    QTest::newRow("unreadable card") << "encoder" << "loop" << Ui(u8"卡 (encoder.txt)：") << "Cannot read ";
  }

  void ShowsTheFolderAndTheCard() {
    QFETCH(QString, device);
    QFETCH(QString, card);
    QFETCH(QString, label);
    QFETCH(QString, shown);
    TTempFolder folder;
    const std::filesystem::path cardFile = folder / (device.toStdString() + ".txt");
    if (card == "loop")
      std::filesystem::create_symlink(cardFile, cardFile);
    else if (!card.isNull())
      WriteFileBytes(cardFile, card.toStdString());
    const TVirtualDeviceFiles files(folder.Folder(), device.toStdString());
    TVirtualDeviceOptionsForm form(Ui(u8"虚拟设备"), files, nullptr);
    QCOMPARE(form.windowTitle(), Ui(u8"虚拟设备"));
    QVERIFY(IsProgramIcon(form.windowIcon()));
    auto* folderEdit = form.findChild<QLineEdit*>("FolderEdit");
    auto* cardLabel = form.findChild<QLabel*>("CardLabel");
    auto* memo = form.findChild<QPlainTextEdit*>("CardMemo");
    QVERIFY(folderEdit != nullptr && cardLabel != nullptr && memo != nullptr);
    QCOMPARE(folderEdit->text(), QString::fromStdString(folder.Folder()));
    QVERIFY(folderEdit->isReadOnly());
    QCOMPARE(cardLabel->text(), label);
    QVERIFY(memo->isReadOnly());
    QVERIFY2(memo->toPlainText().startsWith(shown), qPrintable(memo->toPlainText()));
  }

  // Shown modally over the active window; OK closes it.
  void OkClosesTheDialog() {
    TTempFolder folder;
    const TVirtualDeviceFiles files(folder.Folder(), "member");
    TModalScript script;
    script.Then("VirtualDeviceOptionsForm", Click("OKBtn"));
    ShowVirtualDeviceOptionsDialog(u8"虚拟会员卡设备", files);
    QVERIFY2(script.Done(), qPrintable(script.Report()));
  }
};

QTEST_MAIN(TVirtualDeviceOptionsFormTest)
#include "VirtualDeviceOptionsFormTest.moc"
