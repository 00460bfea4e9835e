/*
 * Checks how the public calls of TBaseMember reach the protected Do... slots that a driver
 * overrides. A plain TBaseMember shows what happens when no slot is overridden, and TJournalMember
 * shows which slot ran and with which arguments. Its journal keeps the calls in the order they
 * were made, so one comparison covers routing, arguments and order.
 */
#include "member/BaseMemberUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A driver that journals which slot ran with which arguments and fills the read's out-values.
class TJournalMember : public TBaseMember {
 public:
  std::vector<std::string> Calls;
  // Starts as "unset" so that an empty value later proves that the read slot really ran and stored
  // what it was given.
  std::string CardNoSeenByDriver = "unset";

 protected:
  void DoShowOptions() override { Calls.push_back("ShowOptions"); }
  void DoOpenPort() override { Calls.push_back("OpenPort"); }
  void DoClosePort() override { Calls.push_back("ClosePort"); }
  void DoBeep() override { Calls.push_back("Beep"); }
  bool DoWriteCard(const std::string& cardNo, const std::string& value2, const std::string& value3,
                   const std::string& value4, int32_t channel) override {
    Calls.push_back("WriteCard " + cardNo + "|" + value2 + "|" + value3 + "|" + value4 + "|" +
                    std::to_string(channel));
    return true;
  }
  bool DoReadCard(bool requestFlag, std::string& cardNo, std::string& password, std::string& expireDate,
                  std::string& guestName, std::string& score, int32_t channel) override {
    // std::to_string turns the bool into 1 or 0, so a read with flag true and channel -1 is
    // journaled as "ReadCard 1|-1".
    Calls.push_back("ReadCard " + std::to_string(requestFlag) + "|" + std::to_string(channel));
    // The five values are joined before they are overwritten below; the result is empty only if
    // every one of them came in empty.
    CardNoSeenByDriver = cardNo + password + expireDate + guestName + score;
    cardNo = "1001";
    password = "pw";
    expireDate = "2030-01-01";
    guestName = "guest";
    score = "12";
    return true;
  }
};

TEST(BaseMember, BaseDoesNothingAndReportsFailure) {
  TBaseMember device;
  device.ShowOptions();
  device.OpenPort();
  device.ClosePort();
  device.Beep();
  EXPECT_FALSE(device.WriteCard("1", "a", "b", "c", -1));
  std::string cardNo, password, expireDate, guestName, score;
  EXPECT_FALSE(device.ReadCard(true, cardNo, password, expireDate, guestName, score, 11));
  EXPECT_EQ(cardNo + password + expireDate + guestName + score, "");
}

TEST(BaseMember, EachCallReachesItsSlotWithItsArguments) {
  TJournalMember device;
  device.ShowOptions();
  device.OpenPort();
  device.ClosePort();
  device.Beep();
  EXPECT_TRUE(device.WriteCard("8001", "v2", "v3", "v4", 11));
  std::string cardNo, password, expireDate, guestName, score;
  EXPECT_TRUE(device.ReadCard(true, cardNo, password, expireDate, guestName, score, -1));

  EXPECT_EQ(device.Calls, (std::vector<std::string>{"ShowOptions", "OpenPort", "ClosePort", "Beep",
                                                    "WriteCard 8001|v2|v3|v4|11", "ReadCard 1|-1"}));
  EXPECT_EQ(cardNo, "1001");
  EXPECT_EQ(password, "pw");
  EXPECT_EQ(expireDate, "2030-01-01");
  EXPECT_EQ(guestName, "guest");
  EXPECT_EQ(score, "12");
}

// All five strings start as "old", so any one that was not emptied would show up in the joined
// text.
TEST(BaseMember, ReadEmptiesTheOutValuesBeforeTheDriverRuns) {
  TJournalMember device;
  std::string cardNo = "old", password = "old", expireDate = "old", guestName = "old", score = "old";
  device.ReadCard(false, cardNo, password, expireDate, guestName, score, -1);
  EXPECT_EQ(device.CardNoSeenByDriver, "");
}

}  // namespace
