// Two front desks, each a ZRD700KDoorlock with its own virtual encoder, on one PostgreSQL store
// that the test starts itself: what one desk writes the other reads, issues from both at once
// all leave their rows, and a server that stops and starts again costs only the issues in
// between their rows.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "TwoDesks.h"

namespace {

class SharedStoreEndToEnd : public TTwoDesksOnOneStore<testing::Test> {};

TEST_F(SharedStoreEndToEnd, CopyCardAtTheSecondDeskCarriesTheFirstDesksCheckInTime) {
  EXPECT_EQ(SendRequest(deskA_.Port(), IssueCardRequest("03", false)), IssuedCard(1));
  EXPECT_EQ(SendRequest(deskB_.Port(), IssueCardRequest("03", true)), IssuedCard(1));
  EXPECT_EQ(deskA_.Terminate(), 0) << deskA_.StandardError();
  EXPECT_EQ(deskB_.Terminate(), 0) << deskB_.StandardError();

  const std::vector<std::string> timesA = EncodedLastCheckInTimes(deskA_);
  ASSERT_EQ(timesA.size(), 1u);
  EXPECT_EQ(EncodedLastCheckInTimes(deskB_), timesA);
  EXPECT_EQ(Rows("select RoomNo, to_char(LastCheckInTime, 'YYYY-MM-DD HH24:MI:SS.MS') from T_Room"),
            (TRows{{"010203", timesA[0]}}));
  EXPECT_EQ(Rows("select RoomNo, IsCopy, to_char(LastCheckInTime, 'YYYY-MM-DD HH24:MI:SS.MS'), GuestName "
                 "from T_IssueCardRecord order by IsCopy"),
            (TRows{{"010203", "f", timesA[0], "李四"}, {"010203", "t", timesA[0], "李四"}}));
  // The copy neither added the room nor logged a store error.
  EXPECT_EQ(CountLinesWith(LogEntries(deskB_.LogBytes()), "新建房间"), 0u) << deskB_.LogBytes();
}

// A guest name with characters GBK lacks and Vietnamese and Uyghur words reaches the server's
// UTF-8 row whole.
TEST_F(SharedStoreEndToEnd, KeepsARareGuestNameWhole) {
  const std::string name = "张𠮷䶮𪚥 Nguyễn ئۇيغۇر";
  EXPECT_EQ(SendRequest(deskA_.Port(), IssueRequest({.GuestName = name})), IssuedCard(1));
  EXPECT_EQ(deskA_.Terminate(), 0) << deskA_.StandardError();

  EXPECT_EQ(Rows("select GuestName, upper(encode(convert_to(GuestName, 'UTF8'), 'hex')) from T_IssueCardRecord"),
            (TRows{{name, "E5BCA0F0A0AEB7E4B6AEF0AA9AA5204E677579E1BB856E20D8A6DB87D98AD8BADB87D8B1"}}));
}

TEST_F(SharedStoreEndToEnd, IssuesFromBothDesksAtOnceAllLeaveTheirRows) {
  constexpr int RoomsPerDesk = 8;
  std::vector<std::thread> pms;
  std::vector<std::string> replies(2 * RoomsPerDesk);
  for (int room = 0; room < RoomsPerDesk; ++room)
    for (int desk = 0; desk < 2; ++desk)
      pms.emplace_back([&, room, desk] {
        const uint16_t port = desk == 0 ? deskA_.Port() : deskB_.Port();
        // Both desks issue for the same rooms: each room is added by one of them.
        replies[desk * RoomsPerDesk + room] = SendRequest(port, IssueCardRequest("1" + std::to_string(room), false))
                                                  .value_or("no reply");
      });
  for (std::thread& thread : pms) thread.join();
  EXPECT_EQ(deskA_.Terminate(), 0) << deskA_.StandardError();
  EXPECT_EQ(deskB_.Terminate(), 0) << deskB_.StandardError();

  for (const std::string& reply : replies) EXPECT_NE(reply.find("<ResultCode>200</ResultCode>"), std::string::npos) << reply;
  EXPECT_EQ(Rows("select count(*), count(distinct RegisterId) from T_IssueCardRecord"),
            (TRows{{std::to_string(2 * RoomsPerDesk), std::to_string(RoomsPerDesk)}}));
  EXPECT_EQ(Rows("select count(*), count(distinct RoomNo) from T_Room"),
            (TRows{{std::to_string(RoomsPerDesk), std::to_string(RoomsPerDesk)}}));
}

// While the server is stopped, desk A's new card is issued and its writes wait in its outbox; a
// copy at desk A takes the time from there, a copy at desk B (which knows no time for the room)
// is refused. Once the server is back, desk A sends its outbox by itself, and a copy at desk B
// carries desk A's time. Each desk logs the loss and the return once.
TEST_F(SharedStoreEndToEnd, ServerStoppedDuringIssuesKeepsTheWritesAndRefusesCopiesWithoutATime) {
  EXPECT_EQ(SendRequest(deskA_.Port(), IssueCardRequest("01", false)), IssuedCard(1));
  cluster_.Stop();
  EXPECT_EQ(SendRequest(deskA_.Port(), IssueCardRequest("02", false)), IssuedCard(2));
  EXPECT_EQ(SendRequest(deskA_.Port(), IssueCardRequest("02", true)), IssuedCard(3));
  EXPECT_EQ(SendRequest(deskB_.Port(), IssueCardRequest("02", true)), NotIssuedCard());
  cluster_.Start();
  ASSERT_TRUE(WaitForLogLines(deskA_, "entries waited", 1)) << deskA_.LogBytes();
  // Desk B, too, has to have found the server back: until its own thread's next try it answers
  // from its pause after the loss, and on a slow machine that try can come after desk A's.
  ASSERT_TRUE(WaitForLogLines(deskB_, "entries waited", 1)) << deskB_.LogBytes();
  EXPECT_EQ(SendRequest(deskB_.Port(), IssueCardRequest("02", true)), IssuedCard(1));
  // Desk B's record is kept once it answered; it may still wait in B's outbox when B's last try
  // at the stopped server is less than its pause ago, and B's own thread sends it then.
  EXPECT_TRUE(WaitFor([&] { return Rows("select count(*) from T_IssueCardRecord") == TRows{{"4"}}; }));
  EXPECT_EQ(deskA_.Terminate(), 0) << deskA_.StandardError();
  EXPECT_EQ(deskB_.Terminate(), 0) << deskB_.StandardError();

  const std::vector<std::string> logA = LogEntries(deskA_.LogBytes());
  EXPECT_EQ(CountLinesWith(logA, "cannot be reached"), 1u) << deskA_.LogBytes();
  EXPECT_EQ(CountLinesWith(logA, "answers: 3 entries waited"), 1u) << deskA_.LogBytes();
  EXPECT_EQ(CountLinesWith(LogEntries(deskB_.LogBytes()), "The time of room 010202 cannot be read"), 1u)
      << deskB_.LogBytes();
  const std::vector<std::string> timesA = EncodedLastCheckInTimes(deskA_);
  const std::vector<std::string> timesB = EncodedLastCheckInTimes(deskB_);
  ASSERT_EQ(timesA.size(), 3u);
  ASSERT_EQ(timesB.size(), 1u);
  EXPECT_EQ(timesA[2], timesA[1]);
  EXPECT_EQ(timesB[0], timesA[1]);
  EXPECT_EQ(Rows("select RoomNo from T_Room order by RoomNo"), (TRows{{"010201"}, {"010202"}}));
  EXPECT_EQ(Rows("select RoomNo, IsCopy from T_IssueCardRecord order by OpratingTime"),
            (TRows{{"010201", "f"}, {"010202", "f"}, {"010202", "t"}, {"010202", "t"}}));
}

}  // namespace
