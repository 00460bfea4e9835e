// The door lock test dialog on the virtual encoder and a real record store: its controls and
// initial times, the encoder buttons, and what "写卡" leaves in encoder.log and Client.mdb.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "FormsFixture.h"
#include "ModalScript.h"
#include "StoreTestSupport.h"
#include "doorlock/DoorlockRecordManagerUnit.h"
#include "doorlock/VirtualDoorlockUnit.h"
#include "qt/DoorlockTestFormUnit.h"
#include "qt/ErrorHandlerUnit.h"
#include "platform/DateTimeUnit.h"

namespace {

// A fixed moment, so that each time the dialog works out can be compared as exact text: an hour
// earlier is 09:20:30 and two days later is 2024-06-17 10:20:30.
const TDateTimeParts Now{2024, 6, 15, 10, 20, 30, 0};

// The clock keeps its own copy of the parts, so it may outlive the argument, and it gives the same
// moment however often the dialog asks.
TClock At(const TDateTimeParts& now) {
  return [now] { return now; };
}

// A host folder with the build's empty Client.mdb, the record store on it and the virtual
// encoder beside it.
struct TDoorlockBench {
  // The database file has to be in the folder before Connect, which is given that folder. The
  // encoder works in the same folder, so a test steers it and reads its log through files there.
  TDoorlockBench() : Store(Host.RecordStore), Encoder(Host.Folder.Folder()) {
    CopyEmptyClientDb(Host.Folder);
    Store.Connect(Host.Folder.Folder());
  }

  // One entry for each line of the encoder's log. Empty parts are skipped so that the newline
  // ending the last line does not add an empty entry, which would break the comparisons with a
  // whole list.
  QStringList Journal() const {
    const QString text = QString::fromStdString(ReadFileBytes(Host.Folder / "encoder.log"));
    return text.split('\n', Qt::SkipEmptyParts);
  }

  // Reads through a connection of its own, so the result is what has reached the database file and
  // not what the store under test holds in memory. Each row becomes one string with its columns
  // joined by '|', which lets a whole table be compared as a list.
  QStringList Rows(const std::string& sql) {
    TSecondConnection connection(Host.Folder / "Client.mdb");
    QStringList rows;
    for (const auto& row : connection.Rows(sql)) {
      QStringList columns;
      for (const std::string& column : row) columns << QString::fromStdString(column);
      rows << columns.join('|');
    }
    return rows;
  }

  // Ordering by rowid makes the list comparable. A row reads like "000101|2024-06-15
  // 10:10:30.000".
  QStringList Rooms() { return Rows("SELECT RoomNo, LastCheckInTime FROM T_Room ORDER BY rowid"); }
  QStringList Records() {
    // The order of these columns is the order in which the record lambda of WriteCard_data joins
    // its values; change both together.
    return Rows("SELECT RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, CheckInTime, CheckOutTime, IsCopy, "
                "GuestName, OpratingTime FROM T_IssueCardRecord ORDER BY rowid");
  }

  // Must stay declared before Store and Encoder: members are initialised in order of declaration,
  // and both of the others are built from Host. Destruction runs the other way, so Host goes last.
  THost Host;
  TDoorlockRecordManager& Store;
  TVirtualDoorlock Encoder;
};

// The name must be that of an edit in the form. findChild gives null for an unknown name, and the
// callers use the pointer at once.
QLineEdit* Edit(QWidget& form, const char* name) { return form.findChild<QLineEdit*>(name); }

// The click is delivered before this returns, so its effects can be checked on the next line. If
// the click opens a modal box, the call stays here until the box closes; a script that answers the
// box must therefore be set up before pressing.
void Press(QWidget& form, const char* name) {
  QTest::mouseClick(form.findChild<QPushButton*>(name), Qt::LeftButton);
}

}  // namespace

// Qt Test runs initTestCase once, then the other slots. A slot ending in _data fills a table, and
// the slot of the same name runs once for each row. Every test builds its own bench, so no log
// line or stored room passes from one to another.
class TDoorlockTestFormTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // What the main window puts in force before any dialog opens.
    ApplyProcessTextFormats();
    // AnUnreadableTimeIsShownAndNothingHappens expects this title as the caption of its error box.
    SetApplicationTitle(Ui(u8"TavrinMovo门锁接口"));
  }

  void Controls() {
    TDoorlockBench bench;
    TDoorlockTestForm form(bench.Encoder, bench.Store, bench.Host.SysOption, At(Now));
    QCOMPARE(form.windowTitle(), Ui(u8"测试"));
    QCOMPARE(form.size(), QSize(599, 394));
    // Equal minimum and maximum sizes mean the user cannot resize the dialog.
    QCOMPARE(form.minimumSize(), form.maximumSize());

    struct TControl {
      const char* Name;
      QRect Place;
      QString Text;
    };
    // Places are left, top, width and height. The two time edits are left out because their text
    // depends on the clock; InitialTimes checks them.
    const TControl controls[] = {
        {"OpenPortBtn", {144, 24, 75, 25}, Ui(u8"打开串口")},  {"beepBtn", {280, 24, 75, 25}, "Beep"},
        {"ClosePortBtn", {424, 24, 75, 25}, Ui(u8"关闭串口")}, {"RoomBuildingCodeTxt", {160, 152, 71, 21}, "00"},
        {"RoomFloorCodeTxt", {280, 152, 71, 21}, "01"},        {"RoomNoTxt", {424, 152, 71, 21}, "01"},
        {"WriteCardBtn", {424, 248, 75, 25}, Ui(u8"写卡")},     {"IsCopyCheckBox", {320, 256, 57, 17}, Ui(u8"复制")},
        {"CardNoTxt", {160, 304, 121, 21}, ""},                {"ReadCardBtn", {320, 304, 75, 25}, Ui(u8"读卡")},
        {"EraseCardBtn", {424, 304, 75, 25}, Ui(u8"销卡")},
    };
    for (const TControl& control : controls) {
      auto* widget = form.findChild<QWidget*>(control.Name);
      QVERIFY2(widget != nullptr, control.Name);
      QCOMPARE(widget->geometry(), control.Place);
      // Buttons, check boxes and line edits all have a "text" property, so one loop can read them
      // without casting to each class.
      const QVariant text = widget->property("text");
      QCOMPARE(text.toString(), control.Text);
    }
    QVERIFY(!form.findChild<QCheckBox*>("IsCopyCheckBox")->isChecked());
    const std::pair<const char*, QString> labels[] = {{"Label2", Ui(u8"楼号:")}, {"Label3", Ui(u8"楼层:")},
                                                      {"Label4", Ui(u8"房号:")}, {"Label7", Ui(u8"起始时间：")},
                                                      {"Label8", Ui(u8"到")},    {"Label1", Ui(u8"卡号")}};
    for (const auto& [name, text] : labels) QCOMPARE(form.findChild<QLabel*>(name)->text(), text);
    QCOMPARE(form.findChild<QLabel*>("Label7")->pos(), QPoint(96, 200));
    QCOMPARE(form.findChild<QLabel*>("Label1")->pos(), QPoint(104, 312));
  }

  // Check-in is an hour before now and check-out two days after it. The rows cross the borders
  // where such sums go wrong: 00:20:05 less an hour falls on the day before, 00:59:59 on 1 January
  // falls in the old year, and 28 February 2024 plus two days is 1 March because the 29th lies
  // between.
  void InitialTimes_data() {
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("checkIn");
    QTest::addColumn<QString>("checkOut");
    QTest::newRow("ten in the morning") << "2024-06-15 10:00:00" << "2024-06-15 09:00:00" << "2024-06-17 10:00:00";
    QTest::newRow("after midnight") << "2024-06-15 00:20:05" << "2024-06-14 23:20:05" << "2024-06-17 00:20:05";
    QTest::newRow("new year") << "2024-01-01 00:59:59" << "2023-12-31 23:59:59" << "2024-01-03 00:59:59";
    QTest::newRow("leap day") << "2024-02-28 18:30:00" << "2024-02-28 17:30:00" << "2024-03-01 18:30:00";
  }

  void InitialTimes() {
    QFETCH(QString, now);
    QFETCH(QString, checkIn);
    QFETCH(QString, checkOut);
    TDoorlockBench bench;
    // The table holds text, while the clock hands out date parts, so the text is parsed and then
    // split into its parts.
    const TDateTimeParts parts = DecodeOleDateTime(StrToDateTime(now.toStdString()));
    TDoorlockTestForm form(bench.Encoder, bench.Store, bench.Host.SysOption, At(parts));
    QCOMPARE(Edit(form, "CheckInDateTimeTxt")->text(), checkIn);
    QCOMPARE(Edit(form, "CheckOutDateTimeTxt")->text(), checkOut);
  }

  // Now is 2024-06-15 10:20:30 and DelayMinutes is 10 throughout: the default check-in text is
  // 09:20:30, the default check-out text two days after now.
  void WriteCard_data() {
    // Whether the room table takes part: with it off, the typed check-in goes on the card and
    // T_Room stays empty.
    QTest::addColumn<bool>("useNativeDb");
    // Decides whether a row is added to T_IssueCardRecord, independently of the room table.
    QTest::addColumn<bool>("saveRecord");
    QTest::addColumn<bool>("isCopy");
    QTest::addColumn<QString>("checkInText");  // empty: the default text
    QTest::addColumn<QString>("storedRoom");   // the room's stored time before the press; empty: none
    QTest::addColumn<bool>("deviceFails");
    QTest::addColumn<QString>("journal");
    QTest::addColumn<QStringList>("rooms");
    QTest::addColumn<QStringList>("records");

    const QString checkIn = "2024-06-15 09:20:30.000";
    // 10:20:30 less the 10 minutes of DelayMinutes.
    const QString nowLessDelay = "2024-06-15 10:10:30.000";
    const QString checkOut = "2024-06-17 10:20:30.000";
    const QString now = "2024-06-15 10:20:30.000";
    // The log line expected for one issue, its fields joined by tabs. The check-in put on the card
    // stands in it twice, and so does the check-out; the last field is 1 for success and 0 for
    // failure.
    const auto journal = [&](const QString& lastCheckIn, const char* copy, const char* cardNo, const char* result) {
      return QStringList{"IssueCard", "", "00", "01", "01", "Test", lastCheckIn, lastCheckIn, checkOut, checkOut,
                         copy, cardNo, result}
          .join('\t');
    };
    // Holds two check-in times that can differ: lastCheckIn is the one put on the card, requested
    // the one typed in the dialog. The room is the building, floor and room codes run together:
    // 00, 01 and 01 give 000101.
    const auto record = [&](const char* cardNo, const QString& lastCheckIn, const QString& requested,
                            const char* copy) {
      return QStringList{"", cardNo, "000101", "1", lastCheckIn, requested, checkOut, copy, "Test", now}.join('|');
    };

    QTest::newRow("no store, no record") << false << false << false << "" << "" << false
                                         << journal(checkIn, "0", "1", "1") << QStringList() << QStringList();
    QTest::newRow("record only") << false << true << false << "" << "" << false << journal(checkIn, "0", "1", "1")
                                 << QStringList() << QStringList{record("1", checkIn, checkIn, "0")};
    QTest::newRow("date alone is midnight")
        << false << true << false << "2024-06-14" << "" << false
        << journal("2024-06-14 00:00:00.000", "0", "1", "1") << QStringList()
        << QStringList{record("1", "2024-06-14 00:00:00.000", "2024-06-14 00:00:00.000", "0")};
    // The typed 09:20:30 is not used for the card here. The room's time of 1 June is replaced by
    // 10:10:30, and the card carries that same time.
    QTest::newRow("new card moves the room to now less the delay")
        << true << false << false << "" << "2024-06-01 08:00:00.000" << false << journal(nowLessDelay, "0", "1", "1")
        << QStringList{"000101|" + nowLessDelay} << QStringList();
    // With no stored time to copy, the room gets 10:10:30 as for a new card, while the record
    // still keeps the typed 09:20:30 as the requested time.
    QTest::newRow("copy of a room without a time adds it")
        << true << true << true << "" << "" << false << journal(nowLessDelay, "1", "1", "1")
        << QStringList{"000101|" + nowLessDelay} << QStringList{record("1", nowLessDelay, checkIn, "1")};
    // The card takes the room's stored time, 1 June 08:00, and the room's row is left as it was.
    QTest::newRow("copy of a stored room keeps its time")
        << true << true << true << "" << "2024-06-01 08:00:00.000" << false
        << journal("2024-06-01 08:00:00.000", "1", "1", "1") << QStringList{"000101|2024-06-01 08:00:00.000"}
        << QStringList{record("1", "2024-06-01 08:00:00.000", checkIn, "1")};
    // The card number and the result are both 0 in the log, and the record is written with card
    // number 0. T_Room stays empty, so the room's time is stored only for a card that was issued.
    QTest::newRow("failed issue is recorded, the room not moved")
        << true << true << false << "" << "" << true << journal(nowLessDelay, "0", "0", "0") << QStringList()
        << QStringList{record("0", nowLessDelay, checkIn, "0")};
  }

  void WriteCard() {
    QFETCH(bool, useNativeDb);
    QFETCH(bool, saveRecord);
    QFETCH(bool, isCopy);
    QFETCH(QString, checkInText);
    QFETCH(QString, storedRoom);
    QFETCH(bool, deviceFails);
    QFETCH(QString, journal);
    QFETCH(QStringList, rooms);
    QFETCH(QStringList, records);

    TDoorlockBench bench;
    bench.Host.SysOption.DelayMinutes = 10;
    bench.Host.SysOption.DelayMinutes2 = 99;  // a request's delay; the dialog adds none
    bench.Host.SysOption.UseNativeDoorlockDb = useNativeDb;
    bench.Host.SysOption.SaveDoorlockRecord = saveRecord;
    // The row is put in after the store has connected and before the press, so the store has to
    // find it in the database at the time of the issue.
    if (!storedRoom.isEmpty())
      TSecondConnection(bench.Host.Folder / "Client.mdb")
          .Execute("INSERT INTO T_Room VALUES ('000101', '" + storedRoom.toStdString() + "')");
    // Naming an operation in this file makes the virtual encoder fail it.
    if (deviceFails) WriteFileBytes(bench.Host.Folder / "encoder-fail.txt", "IssueCard\n");

    TDoorlockTestForm form(bench.Encoder, bench.Store, bench.Host.SysOption, At(Now));
    // Set after construction, because the constructor fills the edits with the default times.
    if (!checkInText.isEmpty()) Edit(form, "CheckInDateTimeTxt")->setText(checkInText);
    form.findChild<QCheckBox*>("IsCopyCheckBox")->setChecked(isCopy);
    Press(form, "WriteCardBtn");

    // Comparing the whole list also proves that one press issues one card.
    QCOMPARE(bench.Journal(), QStringList{journal});
    QCOMPARE(bench.Rooms(), rooms);
    QCOMPARE(bench.Records(), records);
    // Nothing is shown: the card number stays empty.
    QCOMPARE(Edit(form, "CardNoTxt")->text(), QString());
  }

  // One row for each time edit: a month of 13, which has the shape of a date, and a plain word.
  void AnUnreadableTimeIsShownAndNothingHappens_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::newRow("check-in") << "CheckInDateTimeTxt" << "2024-13-01 10:00:00";
    QTest::newRow("check-out") << "CheckOutDateTimeTxt" << "tomorrow";
  }

  void AnUnreadableTimeIsShownAndNothingHappens() {
    QFETCH(QString, edit);
    QFETCH(QString, text);
    TDoorlockBench bench;
    bench.Host.SysOption.UseNativeDoorlockDb = true;
    bench.Host.SysOption.SaveDoorlockRecord = true;
    TDoorlockTestForm form(bench.Encoder, bench.Store, bench.Host.SysOption, At(Now));
    // Shown so that the later isVisible check means something: the dialog must still be open after
    // the error.
    form.show();
    Edit(form, edit.toLatin1().constData())->setText(text);

    TMessageBoxSeen error;
    TModalScript script;
    // Has to be in place before the press, which does not return until the error box is closed.
    script.Then(MessageBoxStep, AcknowledgeBox(error));
    Press(form, "WriteCardBtn");
    QVERIFY2(script.Done(), qPrintable(script.Report()));
    QCOMPARE(error.Text, "'" + text + "' is not a valid date and time");
    QCOMPARE(error.Caption, Ui(u8"TavrinMovo门锁接口"));
    QCOMPARE(error.Icon, QMessageBox::Critical);
    QVERIFY(form.isVisible());
    // Both tables are switched on above, so empty lists here show that the times are read before
    // the encoder or the store is touched.
    QCOMPARE(bench.Journal(), QStringList());
    QCOMPARE(bench.Rooms(), QStringList());
    QCOMPARE(bench.Records(), QStringList());
  }

  void ReadCardShowsTheNumberWhateverTheResult_data() {
    QTest::addColumn<QString>("encoder");
    QTest::addColumn<QString>("fail");
    QTest::addColumn<QString>("shown");
    // The number shown is that of CardNo, the card lying on the encoder. The next row has
    // LastCardNo alone and shows 0.
    QTest::newRow("card on the encoder") << "LastCardNo=42\nCardNo=42\n" << "" << "42";
    QTest::newRow("no card") << "LastCardNo=42\n" << "" << "0";
    QTest::newRow("failing encoder") << "LastCardNo=42\nCardNo=42\n" << "ReadCard\n" << "0";
  }

  void ReadCardShowsTheNumberWhateverTheResult() {
    QFETCH(QString, encoder);
    QFETCH(QString, fail);
    QFETCH(QString, shown);
    TDoorlockBench bench;
    WriteFileBytes(bench.Host.Folder / "encoder.txt", encoder.toStdString());
    if (!fail.isEmpty()) WriteFileBytes(bench.Host.Folder / "encoder-fail.txt", fail.toStdString());
    TDoorlockTestForm form(bench.Encoder, bench.Store, bench.Host.SysOption, At(Now));
    // Text put there beforehand proves that a read giving 0 overwrites the box and does not leave
    // it alone.
    Edit(form, "CardNoTxt")->setText("typed");
    Press(form, "ReadCardBtn");
    QCOMPARE(Edit(form, "CardNoTxt")->text(), shown);
  }

  // Opened as the main window's Test command opens it; the encoder buttons call the device and
  // show nothing; the close box ends the dialog.
  void ShownModallyTheButtonsDriveTheEncoder() {
    TDoorlockBench bench;
    WriteFileBytes(bench.Host.Folder / "encoder.txt", "LastCardNo=3\nCardNo=3\n");
    TModalScript script;
    // The script runs inside ShowDoorlockTestForm, which holds the test until the dialog closes.
    script.Then("DoorlockTestForm", [](QWidget* dialog) {
      // EraseCard is pressed twice on purpose: the first erases the card and logs 1, the second
      // finds none and logs 0. Neither may open a box, for the script has no step to answer one.
      for (const char* button : {"OpenPortBtn", "beepBtn", "EraseCardBtn", "EraseCardBtn", "ClosePortBtn"})
        Click(button)(dialog);
      // Without this the modal call below would not return.
      dialog->close();
    });
    ShowDoorlockTestForm(bench.Encoder, bench.Store, bench.Host.SysOption);
    QVERIFY2(script.Done(), qPrintable(script.Report()));
    QCOMPARE(bench.Journal(), QStringList({"OpenPort", "Beep", "EraseCard\t1", "EraseCard\t0", "ClosePort"}));
  }

  // Esc, which a dialog takes for Cancel, leaves it open, pressed on the dialog or in an edit;
  // the close box ends it.
  void OnlyTheCloseBoxClosesIt() {
    TDoorlockBench bench;
    TDoorlockTestForm form(bench.Encoder, bench.Store, bench.Host.SysOption, At(Now));
    form.show();
    QTest::keyClick(&form, Qt::Key_Escape);
    // Sent to an edit as well, since a key pressed there reaches the dialog by way of the edit.
    QTest::keyClick(Edit(form, "RoomNoTxt"), Qt::Key_Escape);
    QVERIFY(form.isVisible());
    form.close();
    QVERIFY(!form.isVisible());
  }

  // Opened without an owner, the dialog still carries the program's icon.
  void CarriesTheProgramIcon() {
    TDoorlockBench bench;
    TDoorlockTestForm form(bench.Encoder, bench.Store, bench.Host.SysOption, At(Now));
    QVERIFY(IsProgramIcon(form.windowIcon()));
  }

  // An error the encoder raises (here its file is not what it writes) is shown, not thrown.
  void AnEncoderErrorIsShown() {
    TDoorlockBench bench;
    WriteFileBytes(bench.Host.Folder / "encoder.txt", "LastCardNo=many\n");
    TDoorlockTestForm form(bench.Encoder, bench.Store, bench.Host.SysOption, At(Now));
    form.show();
    TMessageBoxSeen error;
    TModalScript script;
    script.Then(MessageBoxStep, AcknowledgeBox(error));
    Press(form, "WriteCardBtn");
    QVERIFY2(script.Done(), qPrintable(script.Report()));
    // Tests for the part that names the bad value, leaving the rest of the message free.
    QVERIFY2(error.Text.contains("LastCardNo 'many' is not a whole number"), qPrintable(error.Text));
    QVERIFY(IsProgramIcon(error.WindowIcon));
    // The call that failed still leaves its one line in the log.
    QCOMPARE(bench.Journal().size(), 1);
  }
};

// Supplies main with the QApplication that widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TDoorlockTestFormTest)
#include "DoorlockTestFormTest.moc"
