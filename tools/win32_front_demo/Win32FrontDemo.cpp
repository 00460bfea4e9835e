// The Win32 front on its own: the main window and every dialog with a stub service and stub
// devices, to be tried under Windows or Wine. The command line names the run mode to show
// (police, doorlock or member; police when none). The administrator password is the build's
// default until it is changed; nothing outlives the run.
#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "forms/DoorlockTestRulesUnit.h"
#include "forms/MemberTestRulesUnit.h"
#include "forms/PcscMemberOptionsRulesUnit.h"
#include "forms/PoliceTestRulesUnit.h"
#include "forms/ReaderOptionsRulesUnit.h"
#include "forms/VirtualDeviceOptionsRulesUnit.h"
#include "win32/Win32DialogsUnit.h"
#include "win32/Win32MainWindowUnit.h"

namespace {

// Serves nothing: says so in the memo.
class TStubService final : public TMainFormService {
 public:
  void StartService(TInfoLine appendInfoLine) override {
    appendInfoLine_ = std::move(appendInfoLine);
    appendInfoLine_("Stub service started: no port is served.");
  }
  void StopService() override { appendInfoLine_("Stub service stopped."); }

 private:
  TInfoLine appendInfoLine_;
};

// "now" in the dialog's text form, moved by minutes.
std::string LocalTimeText(int64_t minutes) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  FILETIME fileTime;
  SystemTimeToFileTime(&now, &fileTime);
  ULARGE_INTEGER ticks{{fileTime.dwLowDateTime, fileTime.dwHighDateTime}};
  ticks.QuadPart += static_cast<uint64_t>(minutes * 60 * 10'000'000LL);
  fileTime = {ticks.LowPart, ticks.HighPart};
  SYSTEMTIME moved;
  FileTimeToSystemTime(&fileTime, &moved);
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", moved.wYear, moved.wMonth, moved.wDay, moved.wHour,
                moved.wMinute, moved.wSecond);
  return text;
}

class TStubDoorlock final : public TDoorlockTestModel {
 public:
  void OpenPort() override {}
  void Beep() override { MessageBeep(MB_OK); }
  void ClosePort() override {}
  void EraseCard() override {}
  int64_t ReadCard() override { return 0; }
  void WriteCard(const TDoorlockTestCard&) override {}
  std::string InitialCheckIn() override { return LocalTimeText(-60); }
  std::string InitialCheckOut() override { return LocalTimeText(2 * 1440); }
};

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
  std::wstring mode = count > 1 ? arguments[1] : L"police";
  LocalFree(arguments);
  return mode;
}

}  // namespace

// The settings in a file of its own under the temporary folder, made afresh and removed at the end.
class TScratchSettings {
 public:
  TScratchSettings() {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    path_ = std::filesystem::path(folder) / ("ZRD700KWin32FrontDemo-" + std::to_string(GetCurrentProcessId()) + ".ini");
    std::filesystem::remove(path_);
  }
  ~TScratchSettings() { std::filesystem::remove(path_); }
  std::string File() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const TScratchSettings scratch;
  TSysOption sysOption(scratch.File());
  sysOption.Load();
  std::string portName = "COM1";
  TStubDoorlock doorlock;
  TStubMember member;
  TStubService service;

  TMainSessionMode mode;
  const std::wstring runMode = ModeArgument();
  if (runMode == L"doorlock") {
    mode.Title = "TavrinMovo门锁接口";
    mode.ShowOptions = [] {
      TVirtualDeviceOptionsFlow flow("虚拟门锁发卡器", {".\\", "encoder.txt", std::nullopt, {}});
      ShowFlowWin32(GetActiveWindow(), flow);
    };
    mode.Test = [&doorlock](TDialogFront& front) {
      TDoorlockTestFlow flow(doorlock);
      front.ShowDialog(flow);
    };
  } else if (runMode == L"member") {
    mode.Title = "TavrinMovo会员卡接口";
    mode.ShowOptions = [] {
      TPcscMemberOptionsFlow flow([] { return TPcscOptionsState{"stub: no smart-card service", {}, "", "", ""}; });
      ShowFlowWin32(GetActiveWindow(), flow);
    };
    mode.Test = [&member](TDialogFront& front) {
      TMemberTestFlow flow(member);
      front.ShowDialog(flow);
    };
  } else {
    mode.Title = "TavrinMovo公安接口";
    mode.ShowOptions = [&portName] {
      TReaderOptionsFlow flow(portName, [&portName](std::string_view name) { portName = name; });
      ShowFlowWin32(GetActiveWindow(), flow);
    };
    mode.Test = [](TDialogFront& front) {
      front.ShowMessage(
          PoliceTestMessage("<Guest><RoomNo></RoomNo><Name>张三</Name></Guest>", front.ApplicationTitle()));
    };
  }
  TMainSession session(std::move(mode), service, sysOption);
  TWin32MainWindow window(session);
  window.Run();
  return 0;
}
