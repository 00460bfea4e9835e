#include "app/HostStartupUnit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TempFolder.h"

namespace {

constexpr TDateTimeParts JustBeforeMidnight{2014, 5, 27, 23, 59, 30, 0};
constexpr TDateTimeParts NextMorning{2014, 5, 28, 0, 0, 5, 0};

TEST(HostStartup, LogKeepsTheNameOfTheStartDayPastMidnight) {
  TTempFolder folder;
  TDateTimeParts now = JustBeforeMidnight;
  THostStartup startup(folder.Folder(), [&now] { return now; });
  now = NextMorning;
  startup.LogFile.WriteLog("after midnight");

  EXPECT_FALSE(std::filesystem::exists(folder / "20140528.LOG"));
  const std::string log = ReadFileBytes(folder / "20140527.LOG");
  EXPECT_NE(log.find("2014-05-28 00:00:05 after midnight\r\n"), std::string::npos) << log;
}

TEST(HostStartup, LoadsBothSettingsFromOptionIni) {
  TTempFolder folder;
  WriteFileBytes(folder / "Option.ini",
                 "[SysOption]\r\nPolicePortNo=9001\r\nDoorlockPortNo=9002\r\n[DoorlockOption]\r\nPortName=USB3\r\n");
  THostStartup startup(folder.Folder());

  EXPECT_EQ(startup.SysOption.PolicePortNo, 9001);
  EXPECT_EQ(startup.SysOption.DoorlockPortNo, 9002);
  EXPECT_EQ(startup.Option.PortName(), "USB3");
  EXPECT_EQ(startup.Context.RunMode, TRunMode::Police);
  EXPECT_EQ(&startup.Context.RecordStore, &startup.RecordStore);
  EXPECT_EQ(startup.Context.PoliceDevice, nullptr);
  EXPECT_EQ(startup.Context.DoorlockDevice, nullptr);
  EXPECT_EQ(startup.Context.MemberDevice, nullptr);
}

TEST(HostStartup, MissingRecordStoreIsLoggedAndStartUpGoesOn) {
  TTempFolder folder;
  THostStartup startup(folder.Folder(), [] { return JustBeforeMidnight; });
  startup.ConnectRecordStore();

  EXPECT_FALSE(std::filesystem::exists(folder / "Client.mdb")) << "the program must never create the store";
  const std::string log = ReadFileBytes(folder / "20140527.LOG");
  EXPECT_NE(log.find("unable to open database file"), std::string::npos) << log;
}

// The programs that issue no door cards never connect the store: no line, no file, no server.
TEST(HostStartup, RecordStoreIsLeftAloneUntilConnected) {
  TTempFolder folder;
  WriteFileBytes(folder / "Option.ini", "[DoorlockOption]\r\nRecordStore=host=127.0.0.1 port=1 dbname=x\r\n");
  THostStartup startup(folder.Folder(), [] { return JustBeforeMidnight; });

  EXPECT_FALSE(std::filesystem::exists(folder / "Client.outbox"));
}

TEST(HostStartup, RecordStoreSettingWithAPasswordIsRefusedAndLogged) {
  TTempFolder folder;
  WriteFileBytes(folder / "Option.ini",
                 "[DoorlockOption]\r\nRecordStore=postgresql://desk:s3cret@db.hotel.lan/zrd700k\r\n");
  THostStartup startup(folder.Folder(), [] { return JustBeforeMidnight; });
  startup.ConnectRecordStore();

  EXPECT_EQ(startup.RecordStore.SettingError().find("RecordStore holds a password"), 0u);
  const std::string log = ReadFileBytes(folder / "20140527.LOG");
  EXPECT_NE(log.find(startup.RecordStore.SettingError()), std::string::npos) << log;
  EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
  EXPECT_FALSE(std::filesystem::exists(folder / "Client.mdb"));
}

}  // namespace
