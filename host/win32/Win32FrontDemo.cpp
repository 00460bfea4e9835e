// The Win32 front on its own: the main window and every dialog with a stub service and stub
// devices, to be tried under Windows or Wine. The command line names the run mode to show
// (police, doorlock or member; police when none). The administrator password is "qorvex" until
// it is changed; nothing is saved.
#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "forms/PoliceTestRulesUnit.h"
#include "win32/Win32DialogsUnit.h"
#include "win32/Win32FormUnit.h"
#include "win32/Win32MainWindowUnit.h"

namespace {

// Serves nothing: says so in the memo.
class TStubService final : public TMainFormService {
 public:
  void StartService(TInfoLine appendInfoLine) override {
    // Kept because StopService reports through it too, so StartService has to come first.
    appendInfoLine_ = std::move(appendInfoLine);
    appendInfoLine_("Stub service started: no port is served.");
  }
  void StopService() override { appendInfoLine_("Stub service stopped."); }

 private:
  TInfoLine appendInfoLine_;
};

// "now" in the dialog's text form, moved by minutes.
std::string LocalTimeText(int64_t minutes) {
  // Goes through FILETIME because SYSTEMTIME has no arithmetic; both conversions leave the time
  // zone alone, so the result stays local time.
  SYSTEMTIME now;
  GetLocalTime(&now);
  FILETIME fileTime;
  SystemTimeToFileTime(&now, &fileTime);
  ULARGE_INTEGER ticks{{fileTime.dwLowDateTime, fileTime.dwHighDateTime}};
  // A tick is 100 nanoseconds: -60 minutes make -36,000,000,000 ticks. The cast wraps a negative
  // number around and the unsigned addition wraps back, which subtracts it.
  ticks.QuadPart += static_cast<uint64_t>(minutes * 60 * 10'000'000LL);
  fileTime = {ticks.LowPart, ticks.HighPart};
  SYSTEMTIME moved;
  FileTimeToSystemTime(&fileTime, &moved);
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", moved.wYear, moved.wMonth, moved.wDay, moved.wHour,
                moved.wMinute, moved.wSecond);
  return text;
}

// Takes each command without a device behind it; a card read gives 0.
class TStubDoorlock final : public TDoorlockTestModel {
 public:
  void OpenPort() override {}
  void Beep() override { MessageBeep(MB_OK); }
  void ClosePort() override {}
  void EraseCard() override {}
  int64_t ReadCard() override { return 0; }
  void WriteCard(const TDoorlockTestCard&) override {}
  std::string InitialCheckIn() override { return LocalTimeText(-60); }
  // 2 * 1440 minutes: two days from now, at the same time of day.
  std::string InitialCheckOut() override { return LocalTimeText(2 * 1440); }
};

// Like the door lock stub; a read gives a value-initialised result, whatever number it is asked
// with.
class TStubMember final : public TMemberTestModel {
 public:
  void OpenPort() override {}
  void ClosePort() override {}
  void Beep() override { MessageBeep(MB_OK); }
  TMemberTestRead ReadCard(int32_t) override { return {}; }
  void WriteCard(const std::string&, int32_t) override {}
};

std::wstring ModeArgument() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  // The first argument is the program itself, so a count of 1 means no mode was named. The text is
  // copied before LocalFree releases the block it lies in.
  std::wstring mode = count > 1 ? arguments[1] : L"police";
  LocalFree(arguments);
  return mode;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The closures in mode refer to these locals, which are declared before the window and so
  // outlive it.
  std::string password = "qorvex";
  std::string portName = "COM1";
  TStubDoorlock doorlock;
  TStubMember member;
  TStubService service;

  TWin32MainMode mode;
  // The stub's lines are plain ASCII, which is already UTF-8.
  mode.AnsiToUtf8 = [](const std::string& line) { return line; };
  mode.PasswordOpens = [&password](std::string_view typed) { return typed == password; };
  // Changes the string PasswordOpens compares with, so the new password counts from the next
  // prompt on.
  mode.StorePassword = [&password](std::string_view typed) { password = typed; };
  const std::wstring runMode = ModeArgument();
  if (runMode == L"doorlock") {
    mode.Title = "TavrinMovo门锁接口";
    mode.ShowOptions = [](HWND owner) {
      ShowVirtualDeviceOptionsWin32(owner, "虚拟门锁发卡器", {".\\", "encoder.txt", std::nullopt, {}});
    };
    // The owner is ignored, as this dialog opens without one.
    mode.Test = [&doorlock](HWND) { ShowDoorlockTestWin32(doorlock); };
  } else if (runMode == L"member") {
    mode.Title = "TavrinMovo会员卡接口";
    mode.ShowOptions = [](HWND owner) {
      ShowPcscMemberOptionsWin32(owner, [] { return TPcscOptionsState{"stub: no smart-card service", {}, "", "", ""}; });
    };
    mode.Test = [&member](HWND owner) { ShowMemberTestWin32(owner, member); };
  } else {
    // Any unknown word lands here too, not only police.
    mode.Title = "TavrinMovo公安接口";
    mode.ShowOptions = [&portName](HWND owner) {
      // The name stored here is the one shown when the dialog is opened again.
      ShowReaderOptionsWin32(owner, portName, [&portName](std::string_view name) { portName = name; });
    };
    mode.Test = [](HWND owner) {
      ShowWin32Message(owner, PoliceTestMessage("<Guest><RoomNo></RoomNo><Name>张三</Name></Guest>",
                                                Win32ApplicationTitle()));
    };
  }
  TWin32MainWindow window(std::move(mode), service);
  window.Run();
  return 0;
}
