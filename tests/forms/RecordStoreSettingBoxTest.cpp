// A record store setting that start-up refused is shown in an error box, titled with the
// application title, once the main window is up; the service runs all the same. A program of
// its own: the shutdown request that ends the run stays for the rest of the process.
#include <QTest>

#include "FormsFixture.h"
#include "ModalScript.h"
#include "app/RunInterfaceUnit.h"

class TRecordStoreSettingBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void RefusedSettingIsShownInAnErrorBox() {
    THost host;
    host.UseFreePorts();
    host.RecordStore.Connect(host.Folder.Folder(), "postgresql://desk:s3cret@db.hotel.lan/zrd700k");
    QVERIFY(!host.RecordStore.SettingError().empty());

    TMessageBoxSeen seen;
    TModalScript script;
    script.Then(MessageBoxStep, [&seen](QWidget* box) {
      AcknowledgeBox(seen)(box);
      RequestShutdown();
    });
    RunDoorlockInterface(host.Context, nullptr);

    QVERIFY2(script.Done(), qPrintable(script.Report()));
    QCOMPARE(seen.Text, QString::fromStdString(host.RecordStore.SettingError()));
    QCOMPARE(seen.Caption, Ui(u8"TavrinMovo门锁接口"));
    QVERIFY(!seen.Text.contains(QStringLiteral("s3cret")));
  }
};

QTEST_MAIN(TRecordStoreSettingBoxTest)
#include "RecordStoreSettingBoxTest.moc"
