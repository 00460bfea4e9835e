#include "app/RunModeTableUnit.h"

#include <gtest/gtest.h>

#include <QString>
#include <memory>
#include <string>
#include <typeinfo>

#include "FakeConnection.h"
#include "FakePolice.h"
#include "TempFolder.h"
#include "app/HostStartupUnit.h"
#include "app/MainFormModeUnit.h"
#include "doorlock/DoorlockMessageHandlerUnit.h"
#include "member/MemberMessageHandlerUnit.h"
#include "police/PoliceMessageHandlerUnit.h"

namespace {

struct TModeCase {
  const char* name;
  TRunMode mode;
  std::u8string_view title;
  std::u8string_view startLine;
  int32_t port;
  const std::type_info& handler;
};

class RunModeTable : public testing::TestWithParam<TModeCase> {};

TEST_P(RunModeTable, GivesTheModesTitlePortStartLineAndHandler) {
  TTempFolder folder;
  WriteFileBytes(folder / "Option.ini", "[SysOption]\r\nDoorlockPortNo=7001\r\nPolicePortNo=7002\r\nMemberPortNo=7003\r\n");
  THostStartup startup(folder.Folder());
  startup.Context.RunMode = GetParam().mode;

  const TMainFormMode mode = MainFormMode(startup.Context);
  const TRunModeEntry& entry = RunModeEntry(GetParam().mode);

  EXPECT_EQ(mode.Title.toStdString(), std::string(reinterpret_cast<const char*>(GetParam().title.data()),
                                                  GetParam().title.size()));
  EXPECT_EQ(entry.StartLine, GetParam().startLine);
  EXPECT_EQ(startup.SysOption.*entry.PortNo, GetParam().port);
  const std::unique_ptr<TMessageHandler> handler = entry.NewHandler(startup.Context);
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(typeid(*handler), GetParam().handler);
  // The mode's device slot is empty: the device commands do nothing.
  EXPECT_NO_THROW(mode.ShowOptions());
  EXPECT_NO_THROW(mode.Test(nullptr));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, RunModeTable,
    testing::Values(TModeCase{"Doorlock", TRunMode::Doorlock, u8"TavrinMovo门锁接口", u8"门锁接口监听服务器已经启动...",
                              7001, typeid(TDoorlockMessageHandler)},
                    TModeCase{"Police", TRunMode::Police, u8"TavrinMovo公安接口", u8"公安接口监听服务器已经启动...",
                              7002, typeid(TPoliceMessageHandler)},
                    TModeCase{"Member", TRunMode::Member, u8"TavrinMovo会员卡接口",
                              u8"会员卡接口监听服务器已经启动...", 7003, typeid(TMemberMessageHandler)}),
    [](const testing::TestParamInfo<TModeCase>& info) { return info.param.name; });

TEST(RunModeTable, PoliceHandlerServesTheContextsDevice) {
  TTempFolder folder;
  THostStartup startup(folder.Folder());
  TFakePolice device;
  startup.Context.PoliceDevice = &device;

  TFakeConnection connection;
  RunModeEntry(TRunMode::Police).NewHandler(startup.Context)->Handle(connection, u"any");

  EXPECT_EQ(device.Reads.load(), 1);
  EXPECT_EQ(connection.Written, std::string("<PoliceResponse></PoliceResponse>") + '\0');
}

TEST(RunModeTable, UnknownModeIsRefused) {
  EXPECT_THROW(RunModeEntry(static_cast<TRunMode>(4)), std::invalid_argument);
}

}  // namespace
