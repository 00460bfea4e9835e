#include "doorlock/BaseDoorlockUnit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(BaseDoorlock, EveryCardOperationOfTheBaseFailsAndLeavesTheCardNumber) {
  TBaseDoorlock device;
  device.ShowOptions();
  device.OpenPort();
  device.Beep();
  device.ClosePort();

  int64_t cardNo = 0;
  EXPECT_FALSE(device.IssueCard("R1", "1", "02", "203", "Guest", 45000.5, 45000.5, 45001.5, 45001.5, false, cardNo));
  EXPECT_EQ(cardNo, 0);
  cardNo = 77;
  EXPECT_FALSE(device.ReadCard(cardNo));
  EXPECT_EQ(cardNo, 77);
  EXPECT_FALSE(device.EraseCard());
}

// A driver that writes down what reaches each slot.
class TRecordingDoorlock : public TBaseDoorlock {
 public:
  std::vector<std::string> Calls;
  struct TIssue {
    std::string RegisterId, BuildingCode, FloorCode, RoomCode, GuestName;
    double CheckInTime = 0, CheckInTime2 = 0, CheckOutTime = 0, CheckOutTime2 = 0;
    bool IsCopy = false;
    int64_t CardNoOnEntry = -1;
  } Issue;

 protected:
  void DoShowOptions() override { Calls.push_back("ShowOptions"); }
  void DoOpenPort() override { Calls.push_back("OpenPort"); }
  void DoBeep() override { Calls.push_back("Beep"); }
  void DoClosePort() override { Calls.push_back("ClosePort"); }
  bool DoIssueCard(const std::string& registerId, const std::string& buildingCode, const std::string& floorCode,
                   const std::string& roomCode, const std::string& guestName, double checkInTime,
                   double checkInTime2, double checkOutTime, double checkOutTime2, bool isCopy,
                   int64_t& cardNo) override {
    Calls.push_back("IssueCard");
    Issue = {registerId, buildingCode, floorCode, roomCode, guestName, checkInTime, checkInTime2,
             checkOutTime, checkOutTime2, isCopy, cardNo};
    cardNo = -42;  // a failed issue may still hand back a number
    return false;
  }
  bool DoReadCard(int64_t& cardNo) override {
    Calls.push_back("ReadCard");
    cardNo = 9007199254740993;  // beyond a double's exact integers
    return true;
  }
  bool DoEraseCard() override {
    Calls.push_back("EraseCard");
    return true;
  }
};

TEST(BaseDoorlock, EachOperationReachesItsOwnSlot) {
  TRecordingDoorlock device;
  device.ShowOptions();
  device.OpenPort();
  device.Beep();
  device.ClosePort();
  EXPECT_EQ(device.Calls, (std::vector<std::string>{"ShowOptions", "OpenPort", "Beep", "ClosePort"}));
}

TEST(BaseDoorlock, IssueCardPassesTheElevenArgumentsInOrderAndTheDriversResult) {
  TRecordingDoorlock device;
  int64_t cardNo = 0;
  EXPECT_FALSE(device.IssueCard("REG-7", "B", " 3", "301 ", "\xD5\xC5\xCE\xB0", 1.25, 2.5, 3.75, 4.0, true, cardNo));
  EXPECT_EQ(cardNo, -42);
  EXPECT_EQ(device.Issue.RegisterId, "REG-7");
  EXPECT_EQ(device.Issue.BuildingCode, "B");
  EXPECT_EQ(device.Issue.FloorCode, " 3");
  EXPECT_EQ(device.Issue.RoomCode, "301 ");
  EXPECT_EQ(device.Issue.GuestName, "\xD5\xC5\xCE\xB0");
  EXPECT_EQ(device.Issue.CheckInTime, 1.25);
  EXPECT_EQ(device.Issue.CheckInTime2, 2.5);
  EXPECT_EQ(device.Issue.CheckOutTime, 3.75);
  EXPECT_EQ(device.Issue.CheckOutTime2, 4.0);
  EXPECT_TRUE(device.Issue.IsCopy);
  EXPECT_EQ(device.Issue.CardNoOnEntry, 0);
}

TEST(BaseDoorlock, ReadAndEraseGiveTheDriversResults) {
  TRecordingDoorlock device;
  int64_t cardNo = 0;
  EXPECT_TRUE(device.ReadCard(cardNo));
  EXPECT_EQ(cardNo, 9007199254740993);
  EXPECT_TRUE(device.EraseCard());
  EXPECT_EQ(device.Calls, (std::vector<std::string>{"ReadCard", "EraseCard"}));
}

}  // namespace
