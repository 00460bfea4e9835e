#include "app/RunModeTableUnit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "FakeConnection.h"
#include "FakePolice.h"
#include "TempFolder.h"
#include "app/HostStartupUnit.h"
#include "app/MainSessionModeUnit.h"
#include "doorlock/VirtualDoorlockUnit.h"
#include "doorlock/DoorlockMessageHandlerUnit.h"
#include "member/MemberMessageHandlerUnit.h"
#include "member/VirtualMemberUnit.h"
#include "forms/PoliceTestRulesUnit.h"
#include "police/PoliceMessageHandlerUnit.h"

namespace {

// What the Test command asked the front to show: the dialogs by their tables' names, the boxes.
class TRecordingFront final : public TDialogFront {
 public:
  bool ShowDialog(TDialogFlow& flow) override {
    Dialogs.push_back(std::string(flow.Table().Name));
    return false;
  }
  void ShowMessage(const TFormMessage& message) override { Messages.push_back(message); }
  std::string ApplicationTitle() const override { return "Title"; }

  std::vector<std::string> Dialogs;
  std::vector<TFormMessage> Messages;
};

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

  const TMainSessionMode mode = MainSessionMode(startup.Context);
  const TRunModeEntry& entry = RunModeEntry(GetParam().mode);

  EXPECT_EQ(mode.Title, std::string(reinterpret_cast<const char*>(GetParam().title.data()), GetParam().title.size()));
  EXPECT_EQ(entry.StartLine, GetParam().startLine);
  EXPECT_EQ(startup.SysOption.*entry.PortNo, GetParam().port);
  const std::unique_ptr<TMessageHandler> handler = entry.NewHandler(startup.Context);
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(typeid(*handler), GetParam().handler);
  // The mode's device slot is empty: the device commands do nothing.
  EXPECT_NO_THROW(mode.ShowOptions());
  TRecordingFront front;
  EXPECT_NO_THROW(mode.Test(front));
  EXPECT_TRUE(front.Dialogs.empty());
  EXPECT_TRUE(front.Messages.empty());
}

// The one place that says what Test does per run mode, for both fronts: the police reader's
// card in a box, the door lock's and the member device's test dialogs.
TEST(RunModeTable, TestShowsTheModesDialogOrBox) {
  TTempFolder folder;
  THostStartup startup(folder.Folder());
  TFakePolice police;
  TVirtualDoorlock doorlock(folder.Folder());
  TVirtualMember member(folder.Folder());
  startup.Context.PoliceDevice = &police;
  startup.Context.DoorlockDevice = &doorlock;
  startup.Context.MemberDevice = &member;

  TRecordingFront policeFront;
  RunModeEntry(TRunMode::Police).Test(startup.Context, policeFront);
  EXPECT_EQ(police.Reads, 1);
  EXPECT_TRUE(policeFront.Dialogs.empty());
  EXPECT_EQ(policeFront.Messages, std::vector{PoliceTestMessage(std::nullopt, "Title")});

  TRecordingFront doorlockFront;
  RunModeEntry(TRunMode::Doorlock).Test(startup.Context, doorlockFront);
  EXPECT_EQ(doorlockFront.Dialogs, std::vector<std::string>{"DoorlockTestForm"});
  EXPECT_TRUE(doorlockFront.Messages.empty());

  TRecordingFront memberFront;
  RunModeEntry(TRunMode::Member).Test(startup.Context, memberFront);
  EXPECT_EQ(memberFront.Dialogs, std::vector<std::string>{"MemberTestForm"});
  EXPECT_TRUE(memberFront.Messages.empty());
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
