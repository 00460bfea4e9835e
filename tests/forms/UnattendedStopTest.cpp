// A stop that a termination signal asks for, while a connection's handler outlasts the stop
// wait: no error box waits for an answer, the failure goes to standard error and the log, and
// the run still waits for the handler before it returns. A program of its own: a shutdown
// request stays for the rest of the process.
#include <QTest>
#include <atomic>
#include <chrono>
#include <iostream>
#include <sstream>
#include <thread>

#include "CapturedStandardError.h"
#include "FormsFixture.h"
#include "ModalScript.h"
#include "app/RunInterfaceUnit.h"
#include "platform/CodePage.h"

namespace {

constexpr std::chrono::seconds Bound(30);

// Polls condition until it holds or the bound has passed; whether it held.
template <typename TCondition>
bool Eventually(TCondition condition) {
  const auto deadline = std::chrono::steady_clock::now() + Bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}


}  // namespace

class TUnattendedStopTest : public QObject {
  Q_OBJECT

 private slots:
  void ASignalsStopOutlastedByAHandlerEndsWithoutABox() {
    THost host;
    host.SysOption.PolicePortNo = FreePort();
    const uint16_t port = static_cast<uint16_t>(host.SysOption.PolicePortNo);
    const std::string timeoutLine = "Terminate Thread Timeout";
    const auto logHolds = [&host](const std::string& text) {
      return ReadFileBytes(host.LogFile.FileName()).find(text) != std::string::npos;
    };
    // The reader is busy until the stop has given up waiting for it.
    std::atomic<bool> reading{false};
    std::atomic<bool> released{false};
    host.Police.Read = [&]() -> std::unique_ptr<TGuest> {
      reading = true;
      released = Eventually([&] { return logHolds(timeoutLine); });
      return nullptr;
    };

    int connection = -1;
    std::thread pms([&] {
      if (!Eventually([port] { return CanConnect(port); })) return;
      connection = OpenRequest(port, std::string("x") + '\0');
      if (Eventually([&] { return reading.load(); })) RequestShutdown();
    });

    TModalScript script;  // no dialog may open
    std::string standardError;
    {
      const TCapturedStandardError captured;
      RunPoliceInterface(host.Context, &host.Police, std::chrono::milliseconds(100));
      standardError = captured.Text();
    }
    pms.join();

    QVERIFY2(script.Done(), qPrintable(script.Report()));
    QVERIFY(reading);
    // It returned only after the handler had ended, and the handler ended on the logged failure.
    QVERIFY(released);
    QVERIFY(standardError.find(timeoutLine) != std::string::npos);
    QVERIFY(logHolds(timeoutLine));
    QVERIFY(logHolds(Utf8ToAnsi(u8"收到消息: ")));
    // The stop closed the connection under the handler: its reply found nobody.
    QVERIFY(connection >= 0);
    QCOMPARE(ReadToClose(connection), std::string());
  }
};

QTEST_MAIN(TUnattendedStopTest)
#include "UnattendedStopTest.moc"
