// The main window: its controls, its close guard, its commands by device slot, and the request
// service it starts and stops.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include "HeldPort.h"
#include "FormsFixture.h"
#include "ModalScript.h"
#include "qt/AboutFormUnit.h"
#include "qt/ErrorHandlerUnit.h"
#include "qt/MainFormUnit.h"
#include "platform/DateTimeUnit.h"

namespace {

// The zero byte is added as a character of its own: a string built from a literal stops at the
// first zero, so one written inside the quotes would be lost.
const std::string EmptyPoliceReply = std::string("<PoliceResponse></PoliceResponse>") + '\0';

// Separators become "-", so one comparison checks both the order of the actions and where the
// groups are divided.
QStringList ActionNames(const QList<QAction*>& actions) {
  QStringList names;
  for (const QAction* action : actions) names << (action->isSeparator() ? QString("-") : action->objectName());
  return names;
}

// Ends the run when the name is unknown, so callers use the result without a check.
QAction* Action(TMainForm& form, const char* name) {
  QAction* action = form.findChild<QAction*>(name);
  if (action == nullptr) qFatal("no action %s", name);
  return action;
}

QString MemoText(TMainForm& form) { return form.findChild<QPlainTextEdit*>("InfoMemo")->toPlainText(); }

// Ends the application's loop with 99 if it still runs after a minute, so that a broken close
// fails the test instead of hanging it; gone with the test.
class TLoopBound {
 public:
  // Must be alive while exec() runs. A close that works makes exec() return 0; after 60000 ms this
  // makes it return 99, and the comparison with 0 fails.
  TLoopBound() {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    timer_.start(60000);
  }

 private:
  QTimer timer_;
};

// The host of a main window, listening on a port the system picks.
struct TMainHost : THost {
  // Done while the host is built, so the ports are 0 before a window can start the service. A test
  // that needs a certain port sets it afterwards.
  TMainHost() { UseFreePorts(); }
};

// Leaves the room, the times, the card type and the salutation unset, so the XML test also sees
// what unset fields turn into. The address carries <, > and & to exercise the escaping.
TGuest SampleGuest() {
  TGuest guest;
  guest.IdCardNo = "110101199001011234";
  guest.Name = Ansi(u8"张𠮷䶮𪚥 Nguyễn");  // characters GBK lacks and another script, kept whole
  guest.Nationality = Ansi(u8"汉");
  guest.GenderID = "0";
  guest.Address = Ansi(u8"北京市<东城区>&1号");
  guest.Birthday = "19900101";
  return guest;
}

}  // namespace

// The tests build a host, then a session, then the form, and the order matters: the session's mode
// is made from the context, so slots and run mode are set before it, and building the form starts
// the service, so a script for a start error must already be waiting. Destruction runs backwards,
// form first, host last.
class TMainFormTest : public QObject {
  Q_OBJECT

 private slots:
  // The numbers are cast to TRunMode in the test; 2 gives the same title as the host's default
  // mode, Police.
  void TitleByRunMode_data() {
    QTest::addColumn<int>("runMode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("startLine");
    QTest::newRow("door lock") << 1 << Ui(u8"TavrinMovo门锁接口") << Ui(u8"门锁接口监听服务器已经启动...");
    QTest::newRow("police") << 2 << Ui(u8"TavrinMovo公安接口") << Ui(u8"公安接口监听服务器已经启动...");
    QTest::newRow("member card") << 3 << Ui(u8"TavrinMovo会员卡接口") << Ui(u8"会员卡接口监听服务器已经启动...");
  }

  void TitleByRunMode() {
    QFETCH(int, runMode);
    QFETCH(QString, title);
    QFETCH(QString, startLine);
    TMainHost host;
    // Has to precede MainSessionMode, which takes its title and texts from the context as it
    // stands then.
    host.Context.RunMode = static_cast<TRunMode>(runMode);
    // Declared outside the inner block, so that its check after the block also covers dialogs
    // opened while the window is destroyed.
    TModalScript script;  // no dialog may open
    {
      TMainSession session(MainSessionMode(host.Context), host.Service, host.SysOption);
      TMainForm form(session);
      QCOMPARE(form.windowTitle(), title);
      QCOMPARE(ApplicationTitle(), title);
      // Qt's display name would be appended to every window's caption on a desktop.
      QVERIFY(QGuiApplication::applicationDisplayName() == QCoreApplication::applicationName() ||
              QGuiApplication::applicationDisplayName().isEmpty());
      // Compares the whole memo, so a second line, such as an error, would fail here too.
      QCOMPARE(MemoText(form), startLine);
      // The host's date and time formats are in force once the window exists.
      QCOMPARE(ProcessTextFormats().ShortDateFormat, std::string("yyyy-MM-dd"));
      QCOMPARE(ProcessTextFormats().LongTimeFormat, std::string("hh:mm:ss"));
      QCOMPARE(ProcessTextFormats().DateSeparator, '-');
      // The configured port is 0, so a number other than 0 can only be the one the system picked.
      QVERIFY(host.Service.Port() != 0);
    }
    QVERIFY2(script.Done(), qPrintable(script.Report()));
  }

  void Controls() {
    TMainHost host;
    TMainSession session(MainSessionMode(host.Context), host.Service, host.SysOption);
    TMainForm form(session);
    QCOMPARE(form.objectName(), QString("MainForm"));
    QCOMPARE(form.size(), QSize(873, 500));
    QVERIFY(!form.windowIcon().isNull());
    QCOMPARE(form.menuBar()->objectName(), QString("MainMenu"));

    // The menus are compared by position, so moving one fails the test even when its contents are
    // unchanged.
    const QList<QAction*> menus = form.menuBar()->actions();
    QCOMPARE(menus.size(), 3);
    QCOMPARE(menus[0]->text(), Ui(u8"文件(&F)"));
    QCOMPARE(ActionNames(menus[0]->menu()->actions()), QStringList({"ExitAction"}));
    QCOMPARE(menus[1]->text(), Ui(u8"工具(&T)"));
    QCOMPARE(ActionNames(menus[1]->menu()->actions()),
             QStringList({"OptionAction", "TestAction", "-", "ChangePasswordAction"}));
    QCOMPARE(menus[2]->text(), Ui(u8"帮助(&H)"));
    QCOMPARE(ActionNames(menus[2]->menu()->actions()), QStringList({"AboutAction"}));

    auto* toolBar = form.findChild<QToolBar*>("ToolBar");
    QCOMPARE(ActionNames(toolBar->actions()),
             QStringList({"OptionAction", "ChangePasswordAction", "-", "AboutAction", "-", "ExitAction"}));
    const char* buttons[][2] = {{"OptionButton", "OptionAction"},
                                {"ChangePasswordButton", "ChangePasswordAction"},
                                {"HelpButton", "AboutAction"},
                                {"ExitButton", "ExitAction"}};
    // Compares the action objects themselves: button and menu entry share one action, and with it
    // one caption, icon and handler.
    for (const auto& [button, action] : buttons)
      QCOMPARE(toolBar->findChild<QToolButton*>(button)->defaultAction(), Action(form, action));

    const struct {
      const char* Name;
      QString Caption;
      bool HasImage;
    } actions[] = {{"ExitAction", Ui(u8"退出(&X)"), true},
                   {"OptionAction", Ui(u8"选项(&O)..."), true},
                   {"ChangePasswordAction", Ui(u8"更改管理员密码(&C)"), true},
                   {"AboutAction", Ui(u8"关于(&A)..."), true},
                   {"TestAction", Ui(u8"测试(&T)"), false}};
    // TestAction is the one entry here without an icon, and it is also absent from the tool bar
    // list above.
    for (const auto& action : actions) {
      QCOMPARE(Action(form, action.Name)->text(), action.Caption);
      QCOMPARE(!Action(form, action.Name)->icon().isNull(), action.HasImage);
    }

    auto* memo = form.findChild<QPlainTextEdit*>("InfoMemo");
    QCOMPARE(memo->size(), QSize(857, 401));
    QVERIFY(!memo->isReadOnly());
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The form grows from 873 x 500 to 1200 x 800 while the memo stays at 857 x 401: its size is
    // fixed, not laid out with the window.
    form.resize(1200, 800);
    QCOMPARE(memo->size(), QSize(857, 401));
    QCOMPARE(form.statusBar()->objectName(), QString("StatusBar"));
    QVERIFY(form.statusBar()->currentMessage().isEmpty());
  }

  void TypingIntoTheMemoChangesOnlyTheMemo() {
    TMainHost host;
    TMainSession session(MainSessionMode(host.Context), host.Service, host.SysOption);
    TMainForm form(session);
    auto* memo = form.findChild<QPlainTextEdit*>("InfoMemo");
    // Key clicks insert at the cursor, so it goes to the end first; otherwise the typed text could
    // land before the start line.
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, " typed");
    QCOMPARE(memo->toPlainText(), Ui(u8"公安接口监听服务器已经启动... typed"));
    // The service still answers after the typing. The test gives the fake device no guest to read,
    // hence the reply without a Guest element.
    QCOMPARE(TcpExchange(host.Service.Port(), ""), EmptyPoliceReply);
  }

  void CancelledCloseKeepsWindowAndListener() {
    TMainHost host;
    TMainSession session(MainSessionMode(host.Context), host.Service, host.SysOption);
    TMainForm form(session);
    form.show();
    // Both ways of closing meet the same prompt. close() reports the refusal by returning false,
    // while the action returns nothing, so for it only the visible window tells.
    for (const bool byExitAction : {false, true}) {
      TModalScript script;
      script.Then("CheckPasswordForm", Click("btnCancel"));
      if (byExitAction)
        Action(form, "ExitAction")->trigger();
      else
        QVERIFY(!form.close());
      QVERIFY2(script.Done(), qPrintable(script.Report()));
      QVERIFY(form.isVisible());
    }
    // Set only now, after the window was built and both closes were cancelled: the device is read
    // when a request comes in, so the listener picks up the new reader.
    host.Police.Read = [] { return std::make_unique<TGuest>(SampleGuest()); };
    const std::string reply = TcpExchange(host.Service.Port(), "any");
    // RoomNo is empty because the sample guest has none. The end is checked with its zero byte,
    // which closes the reply.
    QVERIFY(reply.starts_with("<PoliceResponse><Guest><RoomNo></RoomNo>"));
    QVERIFY(reply.ends_with(std::string("</Guest></PoliceResponse>") + '\0'));
  }

  void AcceptedCloseEndsTheLoopAndDestructionStopsTheService() {
    TMainHost host;
    // Kept outside the block, because the last check connects to the same port once the window is
    // gone.
    uint16_t port = 0;
    {
      TMainSession session(MainSessionMode(host.Context), host.Service, host.SysOption);
      TMainForm form(session);
      port = host.Service.Port();
      form.show();
      TModalScript script;
      script.Then("CheckPasswordForm", EnterPassword("qorvex"));
      // Queued with no delay, so the close runs inside exec() below. Closing before the loop runs
      // would leave nothing to end it.
      QTimer::singleShot(0, &form, &QWidget::close);
      // A bound for a broken close: the loop would otherwise never end.
      const TLoopBound bound;
      QCOMPARE(QApplication::exec(), 0);
      QVERIFY2(script.Done(), qPrintable(script.Report()));
      QVERIFY(!form.isVisible());
      QCOMPARE(MemoText(form), Ui(u8"公安接口监听服务器已经启动..."));
      // Still listening until the window is destroyed.
      QCOMPARE(TcpExchange(port, ""), EmptyPoliceReply);
    }
    // An empty string means that no reply came; a listening service would have sent at least
    // EmptyPoliceReply, as it did above.
    QCOMPARE(TcpExchange(port, ""), std::string());
  }

  // The same prompt can belong to a close already under way or to a command; in both cases the
  // stop has to end the prompt, the window and the loop.
  void CloseWithoutPromptEndsAnOpenPrompt_data() {
    QTest::addColumn<QString>("openedBy");
    QTest::newRow("prompt of a close") << "close";
    QTest::newRow("prompt of the options") << "OptionAction";
  }

  void CloseWithoutPromptEndsAnOpenPrompt() {
    QFETCH(QString, openedBy);
    TMainHost host;
    TMainSession session(MainSessionMode(host.Context), host.Service, host.SysOption);
    TMainForm form(session);
    form.show();
    TModalScript script;
    // The prompt is open when the program is told to stop.
    script.Then("CheckPasswordForm", [&form](QWidget*) { form.CloseWithoutPrompt(); });
    // Either way the prompt opens inside exec(), and its step calls CloseWithoutPrompt without
    // pressing a button, so the prompt can end only through that call.
    if (openedBy == "close")
      QTimer::singleShot(0, &form, &QWidget::close);
    else
      QTimer::singleShot(0, Action(form, "OptionAction"), &QAction::trigger);
    const TLoopBound bound;
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY2(script.Done(), qPrintable(script.Report()));
    QVERIFY(!form.isVisible());
    // An ended prompt counts as a refused one: the options command must not go on to the device's
    // options.
    QCOMPARE(host.Police.ShowOptionsCalls, 0);
  }

  // In the last row the prompt still opens although the slot is empty; the password is asked
  // before the slot matters, and then nothing is shown.
  void OptionsAskThePasswordThenShowTheDevicesOptions_data() {
    QTest::addColumn<bool>("withDevice");
    QTest::addColumn<bool>("rightPassword");
    QTest::addColumn<int>("shown");
    QTest::newRow("device, right password") << true << true << 1;
    QTest::newRow("device, prompt cancelled") << true << false << 0;
    QTest::newRow("empty slot, right password") << false << true << 0;
  }

  void OptionsAskThePasswordThenShowTheDevicesOptions() {
    QFETCH(bool, withDevice);
    QFETCH(bool, rightPassword);
    QFETCH(int, shown);
    TMainHost host;
    // Cleared before the session's mode is built from the context, like the run mode in
    // TitleByRunMode.
    if (!withDevice) host.Context.PoliceDevice = nullptr;
    TMainSession session(MainSessionMode(host.Context), host.Service, host.SysOption);
    TMainForm form(session);
    TModalScript script;
    script.Then("CheckPasswordForm", rightPassword ? EnterPassword("qorvex") : Click("btnCancel"));
    // The prompt is modal, so trigger() returns only after it was answered, and the results can be
    // checked at once without running the application's loop.
    Action(form, "OptionAction")->trigger();
    QVERIFY2(script.Done(), qPrintable(script.Report()));
    QCOMPARE(host.Police.ShowOptionsCalls, shown);
  }

  void ChangePasswordAsksThePasswordFirst() {
    TMainHost host;
    TMainSession session(MainSessionMode(host.Context), host.Service, host.SysOption);
    TMainForm form(session);
    {
      // The script has one step, so a ChangePasswordForm opening after the cancelled prompt would
      // not match it. Its block ends before the second script is created.
      TModalScript refused;
      refused.Then("CheckPasswordForm", Click("btnCancel"));
      Action(form, "ChangePasswordAction")->trigger();
      QVERIFY2(refused.Done(), qPrintable(refused.Report()));
    }
    TModalScript allowed;
    // The steps are expected in this order: the password first, then the change dialog, which is
    // cancelled so that the password stays as it was.
    allowed.Then("CheckPasswordForm", EnterPassword("qorvex")).Then("ChangePasswordForm", Click("btnCancel"));
    Action(form, "ChangePasswordAction")->trigger();
    QVERIFY2(allowed.Done(), qPrintable(allowed.Report()));
  }

  void TestShowsTheGuestsXml() {
    TMainHost host;
    // Makes a new guest at each read, since the caller takes ownership of the one returned.
    host.Police.Read = [] { return std::make_unique<TGuest>(SampleGuest()); };
    TMainSession session(MainSessionMode(host.Context), host.Service, host.SysOption);
    TMainForm form(session);
    TMessageBoxSeen seen;
    TModalScript script;
    script.Then(MessageBoxStep, AcknowledgeBox(seen));
    Action(form, "TestAction")->trigger();
    QVERIFY2(script.Done(), qPrintable(script.Report()));
    // Unset fields appear as empty elements, except IdCardTypeID with 11 and SalutationID with 1,
    // which the sample guest leaves to their defaults. The address is escaped and the name keeps
    // its characters beyond GBK.
    QCOMPARE(seen.Text, Ui(u8"<Guest><RoomNo></RoomNo><EnterTime></EnterTime><IdCardTypeID>11</IdCardTypeID>"
                           u8"<IdCardNo>110101199001011234</IdCardNo><Name>张𠮷䶮𪚥 Nguyễn</Name><Nationality>汉</Nationality>"
                           u8"<GenderID>0</GenderID><SalutationID>1</SalutationID><CountryCode></CountryCode>"
                           u8"<ProvinceCode></ProvinceCode><Address>北京市&lt;东城区&gt;&amp;1号</Address>"
                           u8"<Birthday>19900101</Birthday></Guest>"));
    // With Qt's automatic format, text full of tags could be taken for rich text and the tags
    // would vanish from the box.
    QCOMPARE(seen.Format, Qt::PlainText);
    QCOMPARE(seen.Caption, Ui(u8"TavrinMovo公安接口"));
    QCOMPARE(seen.ButtonCount, 1);
  }

  void TestWithoutACard() {
    TMainHost host;
    int reads = 0;
    // A null guest stands for no card on the reader; the counter shows whether the command tries
    // more than once.
    host.Police.Read = [&reads] {
      ++reads;
      return nullptr;
    };
    TMainSession session(MainSessionMode(host.Context), host.Service, host.SysOption);
    TMainForm form(session);
    TMessageBoxSeen seen;
    TModalScript script;
    script.Then(MessageBoxStep, AcknowledgeBox(seen));
    Action(form, "TestAction")->trigger();
    QVERIFY2(script.Done(), qPrintable(script.Report()));
    // One read and no retry. The box then carries a hint caption, unlike the error boxes, which
    // carry the window's title.
    QCOMPARE(reads, 1);
    QCOMPARE(seen.Text, Ui(u8"未能读取身份证信息！"));
    QCOMPARE(seen.Caption, Ui(u8"提示"));
  }

  void TestWithAnEmptySlotDoesNothing() {
    TMainHost host;
    host.Context.PoliceDevice = nullptr;
    TMainSession session(MainSessionMode(host.Context), host.Service, host.SysOption);
    TMainForm form(session);
    TModalScript script;  // no dialog may open
    Action(form, "TestAction")->trigger();
    QVERIFY2(script.Done(), qPrintable(script.Report()));
  }

  void AnErrorInACommandIsShownAndTheWindowGoesOn() {
    TMainHost host;
    // The return type is spelled out because the body only throws: it would otherwise be deduced
    // as void and not fit Read.
    host.Police.Read = []() -> std::unique_ptr<TGuest> { throw std::runtime_error("reader cable pulled"); };
    TMainSession session(MainSessionMode(host.Context), host.Service, host.SysOption);
    TMainForm form(session);
    // Shown first, so that the visibility check at the end proves that the error left the window
    // open.
    form.show();
    TMessageBoxSeen seen;
    TModalScript script;
    script.Then(MessageBoxStep, AcknowledgeBox(seen));
    Action(form, "TestAction")->trigger();
    QVERIFY2(script.Done(), qPrintable(script.Report()));
    QCOMPARE(seen.Text, QString("reader cable pulled"));
    QCOMPARE(seen.Caption, Ui(u8"TavrinMovo公安接口"));
    // The exception's text comes through unchanged, in a critical box under the application's
    // title.
    QCOMPARE(seen.Icon, QMessageBox::Critical);
    QVERIFY(form.isVisible());
  }

  void PortInUseIsShownAndTheWindowRunsWithoutListener() {
    TMainHost host;
    // Holds the port until the test ends, so the service finds it taken when the form is built.
    THeldPort holder;
    // Replaces the 0 that TMainHost set, with which the system would pick another port and no
    // conflict would arise.
    host.SysOption.PolicePortNo = holder.Port();
    TMessageBoxSeen seen;
    TModalScript script;
    script.Then(MessageBoxStep, AcknowledgeBox(seen));
    {
      TMainSession session(MainSessionMode(host.Context), host.Service, host.SysOption);
      TMainForm form(session);
      QVERIFY2(script.Done(), qPrintable(script.Report()));
      QCOMPARE(seen.Caption, Ui(u8"TavrinMovo公安接口"));
      QCOMPARE(seen.Icon, QMessageBox::Critical);
      QVERIFY(!seen.Text.isEmpty());
      // The start line stands in the memo although listening failed, so the memo alone doesn't
      // tell whether the service runs; the box does.
      QCOMPARE(MemoText(form), Ui(u8"公安接口监听服务器已经启动..."));
    }
    // Destroying it showed nothing more.
    QVERIFY2(script.Done(), qPrintable(script.Report()));
  }

  void PortOutOfRangeIsShown() {
    TMainHost host;
    // Above 65535, the highest port. Cut to 16 bits it would become 70000 - 65536 = 4464 and the
    // service would listen on a port nobody configured, so the range is checked on the full
    // number.
    host.SysOption.PolicePortNo = 70000;
    TMessageBoxSeen seen;
    TModalScript script;
    script.Then(MessageBoxStep, AcknowledgeBox(seen));
    TMainSession session(MainSessionMode(host.Context), host.Service, host.SysOption);
    TMainForm form(session);
    QVERIFY2(script.Done(), qPrintable(script.Report()));
    QCOMPARE(seen.Text, QString("Port number out of range: 70000"));
    // Port() gives 0 while nothing listens.
    QCOMPARE(host.Service.Port(), uint16_t(0));
  }

  void MalformedAllowedClientsIsShownAndNobodyIsServed() {
    TMainHost host;
    // The first entry is valid and is the very address the test connects from. It is refused all
    // the same: one malformed entry makes the whole list unusable instead of being skipped.
    host.SysOption.AllowedClients = "127.0.0.1, pms.hotel";
    TMessageBoxSeen seen;
    TModalScript script;
    script.Then(MessageBoxStep, AcknowledgeBox(seen));
    TMainSession session(MainSessionMode(host.Context), host.Service, host.SysOption);
    TMainForm form(session);
    QVERIFY2(script.Done(), qPrintable(script.Report()));
    // The file, the section and the entry, then the valid form.
    QVERIFY2(seen.Text.startsWith(QString::fromStdString(host.SysOption.FileName) +
                                  ", [SysOption]: Invalid AllowedClients entry: pms.hotel (IPv4 addresses"),
             qPrintable(seen.Text));
    QCOMPARE(seen.Icon, QMessageBox::Critical);
    // Listening, but closing every connection unread.
    QVERIFY(host.Service.Port() != 0);
    // An empty string, not EmptyPoliceReply: the connection was closed without an answer.
    QCOMPARE(TcpExchange(host.Service.Port(), ""), std::string());
    // The refusal must be the last line of the log, in the host's encoding and ended by CR LF.
    QVERIFY(ReadFileBytes(host.LogFile.FileName()).ends_with(Ansi(u8"拒绝连接: 127.0.0.1") + "\r\n"));
  }

  void AboutFromTheMenu() {
    TMainHost host;
    TMainSession session(MainSessionMode(host.Context), host.Service, host.SysOption);
    TMainForm form(session);
    QString caption;
    TModalScript script;
    // The caption is read before the click, since the click closes the dialog.
    script.Then("AboutForm", [&caption](QWidget* dialog) {
      caption = dialog->windowTitle();
      Click("OKButton")(dialog);
    });
    Action(form, "AboutAction")->trigger();
    QVERIFY2(script.Done(), qPrintable(script.Report()));
    QCOMPARE(caption, Ui(u8"关于 TavrinMovo公安接口"));
  }

  void AboutBoxByRunMode_data() {
    QTest::addColumn<QString>("title");
    QTest::newRow("door lock") << Ui(u8"TavrinMovo门锁接口");
    QTest::newRow("police") << Ui(u8"TavrinMovo公安接口");
    QTest::newRow("member card") << Ui(u8"TavrinMovo会员卡接口");
  }

  // Builds the form directly from a title, without a host or session, so nothing listens and no
  // script is needed.
  void AboutBoxByRunMode() {
    QFETCH(QString, title);
    TAboutForm form(title, nullptr);
    QCOMPARE(form.objectName(), QString("AboutForm"));
    QCOMPARE(form.windowTitle(), Ui(u8"关于 ") + title);
    QCOMPARE(form.findChild<QLabel*>("lblAppTitle")->text(), title);
    QCOMPARE(form.findChild<QLabel*>("lblVersion")->text(), Ui(u8"版本 1.0.0.0"));
    QCOMPARE(form.findChild<QLabel*>("lblCopyright")->text(), QString("Copyright (C) 2026 Tavrin Movo"));
    QCOMPARE(form.findChild<QLabel*>("lblCompany")->text(), Ui(u8"Tavrin Movo 软件"));
    QCOMPARE(form.size(), QSize(413, 262));
    QCOMPARE(form.findChild<QLabel*>("Image1")->pixmap().size(), QSize(132, 238));
    auto* memo = form.findChild<QPlainTextEdit*>("Memo1");
    // Disabled and empty, yet with its scroll bar always shown, unlike the main window's memo.
    QVERIFY(!memo->isEnabled());
    QVERIFY(memo->toPlainText().isEmpty());
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->size(), QSize(245, 125));
    QCOMPARE(form.findChild<QPushButton*>("OKButton")->text(), Ui(u8"确定(&O)"));
  }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TMainFormTest)
#include "MainFormTest.moc"
