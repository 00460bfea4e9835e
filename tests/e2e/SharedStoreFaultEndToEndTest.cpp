// Two front desks on one PostgreSQL store while the server crashes (SIGKILL, then a restart) or
// freezes (SIGSTOP for 30 s, then SIGCONT), with issues and copy cards coming from both desks all
// the time: every acknowledged issue is kept exactly once, each room ends with its latest new
// card's time, no copy card carries a time of its own, every request is answered within the
// store's connect deadline and a margin, and neither desk is restarted.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TwoDesks.h"

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// The store gives up connecting after 3 s; the rest of a request takes far less. The margin leaves
// room for a loaded machine and still lies far below the 30 s that the server is frozen for: a
// request that waited for the server fails it.
constexpr auto AnswerLimit = 3s + 5s;
constexpr int RoomsPerDesk = 6;

struct TFaultCase {
  const char* name;
  std::function<void(TPostgresCluster&)> fail;
  std::chrono::seconds lasting;
  std::function<void(TPostgresCluster&)> recover;
};

// One issue request as a PMS sent it.
struct TSent {
  std::string registerId;
  std::string roomNo;
  bool isCopy = false;
  std::string newCardId;  // for a copy: the new card of the room issued just before it
  bool ownDesk = true;    // for a copy: made at the desk that issues the room's new cards
  std::optional<std::string> reply;
  TClock::duration took{};
};

class SharedStoreFaultEndToEnd : public TTwoDesksOnOneStore<testing::TestWithParam<TFaultCase>> {
 protected:
  // Sends one request and notes it with its reply and how long it took; a copy names the new
  // card issued for its room just before it.
  void Send(uint16_t port, const std::string& registerId, const std::string& roomNo,
            const std::string& copyOf = "", bool ownDesk = true) {
    TSent sent;
    sent.registerId = registerId;
    sent.roomNo = roomNo;
    sent.isCopy = !copyOf.empty();
    sent.newCardId = copyOf;
    sent.ownDesk = ownDesk;
    TIssue issue;
    issue.RoomCode = roomNo.substr(4);
    issue.RegisterId = registerId;
    issue.IsCopy = sent.isCopy ? "1" : "0";
    const TClock::time_point start = TClock::now();
    sent.reply = SendRequest(port, IssueRequest(issue));
    sent.took = TClock::now() - start;
    const std::lock_guard hold(lock_);
    sent_.push_back(std::move(sent));
  }

  // Issues for one room until told to stop: a new card at its desk, a copy there and a copy at
  // the other desk.
  void Room(char desk, int room) {
    const uint16_t own = desk == 'A' ? deskA_.Port() : deskB_.Port();
    const uint16_t other = desk == 'A' ? deskB_.Port() : deskA_.Port();
    const std::string roomNo = std::string("0102") + (desk == 'A' ? "1" : "2") + std::to_string(room);
    for (int round = 0; !stop_; ++round) {
      const std::string prefix = std::string(1, desk) + std::to_string(room) + "-" + std::to_string(round);
      Send(own, prefix + "-new", roomNo);
      std::this_thread::sleep_for(100ms);
      Send(own, prefix + "-copy", roomNo, prefix + "-new");
      Send(other, prefix + "-other", roomNo, prefix + "-new", false);
      std::this_thread::sleep_for(150ms);
    }
  }

  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<TSent> sent_;
};

// The desk a request was sent by: 0 for A, 1 for B.
int Desk(const TSent& sent) { return sent.registerId[0] == 'A' ? 0 : 1; }

// The number of entries still waiting in the desk's outbox.
int64_t Waiting(const THostProcess& desk) {
  const TRows rows = TSecondConnection(desk.Folder() / "Client.outbox").Rows("select count(*) from Outbox where SetAside = 0");
  return std::stoll(rows.at(0).at(0));
}

TEST_P(SharedStoreFaultEndToEnd, EveryAcknowledgedIssueIsKeptOnceAndCopiesCarryTheRoomsTime) {
  std::vector<std::thread> rooms;
  for (int room = 0; room < RoomsPerDesk; ++room)
    for (const char desk : {'A', 'B'}) rooms.emplace_back([this, desk, room] { Room(desk, room); });
  std::this_thread::sleep_for(3s);
  GetParam().fail(cluster_);
  std::this_thread::sleep_for(GetParam().lasting);
  GetParam().recover(cluster_);
  const bool sentA = WaitForLogLines(deskA_, "entries waited", 1);
  const bool sentB = WaitForLogLines(deskB_, "entries waited", 1);
  std::this_thread::sleep_for(3s);
  stop_ = true;
  for (std::thread& room : rooms) room.join();
  ASSERT_TRUE(sentA && sentB) << deskA_.LogBytes() << deskB_.LogBytes();
  const TClock::time_point deadline = TClock::now() + 30s;
  while ((Waiting(deskA_) > 0 || Waiting(deskB_) > 0) && TClock::now() < deadline) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(Waiting(deskA_), 0);
  EXPECT_EQ(Waiting(deskB_), 0);
  // The desks ran all along: each ends now, normally.
  EXPECT_EQ(deskA_.Terminate(), 0) << deskA_.StandardError();
  EXPECT_EQ(deskB_.Terminate(), 0) << deskB_.StandardError();

  std::map<std::string, std::vector<std::string>> stored;  // RegisterId: the times of its rows
  for (const std::vector<std::string>& row :
       Rows("select RegisterId, to_char(LastCheckInTime, 'YYYY-MM-DD HH24:MI:SS.MS') from T_IssueCardRecord"))
    stored[row[0]].push_back(row[1]);
  std::map<std::string, std::set<std::string>> newCardTimes;  // room: the times of its new cards
  std::map<std::string, std::string> latest;                  // room: its latest new card's time
  std::size_t acknowledged[2] = {0, 0};
  std::size_t newCards[2] = {0, 0};
  std::size_t newCardsRefused[2] = {0, 0};
  for (const TSent& sent : sent_) {
    ASSERT_TRUE(sent.reply.has_value()) << sent.registerId;
    EXPECT_LE(sent.took, AnswerLimit) << sent.registerId << " took "
                                      << std::chrono::duration_cast<std::chrono::milliseconds>(sent.took).count() << " ms";
    const bool issued = sent.reply->find("<ResultCode>200</ResultCode>") != std::string::npos;
    // A copy may be refused when its room's time cannot be read; a new card only at its
    // deadline, which a loaded machine can reach while the server is away (counted below).
    if (!sent.isCopy) {
      ++newCards[Desk(sent)];
      if (!issued) ++newCardsRefused[Desk(sent)];
    }
    if (!issued) {
      EXPECT_EQ(*sent.reply, NotIssuedCard()) << sent.registerId;
    }
    const std::size_t rows = stored.contains(sent.registerId) ? stored[sent.registerId].size() : 0;
    EXPECT_EQ(rows, issued ? 1u : 0u) << sent.registerId;
    if (issued) ++acknowledged[Desk(sent)];
    if (issued && !sent.isCopy && rows == 1) {
      newCardTimes[sent.roomNo].insert(stored[sent.registerId][0]);
      latest[sent.roomNo] = std::max(latest[sent.roomNo], stored[sent.registerId][0]);
    }
  }
  // Every row belongs to an acknowledged issue.
  std::size_t rowCount = 0;
  for (const auto& [id, times] : stored) rowCount += times.size();
  EXPECT_EQ(rowCount, acknowledged[0] + acknowledged[1]);
  EXPECT_GE(acknowledged[0], 200u);
  EXPECT_GE(acknowledged[1], 200u);
  // A new card refused is one the desk answered as failed at its deadline, with its line; and the
  // outbox, not the deadline, carries the desk through the fault: such refusals stay rare.
  const THostProcess* desks[2] = {&deskA_, &deskB_};
  for (const int desk : {0, 1}) {
    EXPECT_LE(newCardsRefused[desk], LogOccurrences(*desks[desk], "The request was answered as failed at its deadline"))
        << "desk " << desk;
    EXPECT_LE(newCardsRefused[desk] * 10, newCards[desk]) << "desk " << desk << ": " << newCardsRefused[desk] << " of "
                                                          << newCards[desk] << " new cards refused";
  }

  for (const TSent& sent : sent_) {
    if (!sent.isCopy || stored[sent.registerId].size() != 1 || stored[sent.newCardId].size() != 1) continue;
    const std::string& time = stored[sent.registerId][0];
    // A copy at the room's own desk follows its new card there; one at the other desk may read
    // a server that its new card has not reached yet, but never carries a time of its own.
    if (sent.ownDesk)
      EXPECT_EQ(time, stored[sent.newCardId][0]) << sent.registerId;
    else
      EXPECT_TRUE(newCardTimes[sent.roomNo].contains(time)) << sent.registerId << " carried " << time;
  }
  TRows expectedRooms;
  for (const auto& [room, time] : latest) expectedRooms.push_back({room, time});
  EXPECT_EQ(Rows("select RoomNo, to_char(LastCheckInTime, 'YYYY-MM-DD HH24:MI:SS.MS') from T_Room order by RoomNo"),
            expectedRooms);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SharedStoreFaultEndToEnd,
    testing::Values(TFaultCase{"Crash", [](TPostgresCluster& cluster) { cluster.Kill(); }, 10s,
                               [](TPostgresCluster& cluster) { cluster.Start(); }},
                    TFaultCase{"Freeze", [](TPostgresCluster& cluster) { cluster.Freeze(); }, 30s,
                               [](TPostgresCluster& cluster) { cluster.Thaw(); }}),
    [](const testing::TestParamInfo<TFaultCase>& info) { return info.param.name; });

// A desk whose server is frozen (and whose setting asks for no connect time-out) still starts,
// answers, and ends at a termination signal within its stop wait while it is connecting; what it
// could not send waits in its outbox and goes to the server after its next start.
TEST(SharedStoreStop, DeskEndsInTimeWhileConnectingAndSendsItsOutboxAfterTheNextStart) {
  TPostgresCluster cluster;
  cluster.CreateDatabase("hotel", ZRD_CLIENT_PG_SQL);
  THostProcess desk(true, DoorlockProgram);
  WriteDeskOptions(desk, cluster.ConnectionString("hotel") + " connect_timeout=0");
  cluster.Freeze();
  ASSERT_TRUE(desk.Start()) << desk.StandardError();
  EXPECT_EQ(SendRequest(desk.Port(), IssueCardRequest("01", false)), IssuedCard(1));
  // The pause after the failed start-up connect runs out: the next issue connects again.
  std::this_thread::sleep_for(5500ms);
  std::thread pms([&desk] { SendRequest(desk.Port(), IssueCardRequest("02", false)); });
  const bool received = WaitForLogLines(desk, "收到消息", 2);
  std::this_thread::sleep_for(300ms);
  const int status = desk.Terminate();
  pms.join();
  cluster.Thaw();
  ASSERT_TRUE(received) << desk.LogBytes();
  EXPECT_EQ(status, 0) << desk.StandardError();
  EXPECT_EQ(CountLinesWith(LogEntries(desk.LogBytes()), "Terminate Thread Timeout"), 0u) << desk.LogBytes();
  EXPECT_GE(Waiting(desk), 2);

  ASSERT_TRUE(desk.Start()) << desk.StandardError();
  const TClock::time_point deadline = TClock::now() + 30s;
  while (Waiting(desk) > 0 && TClock::now() < deadline) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(desk.Terminate(), 0) << desk.StandardError();
  EXPECT_EQ(Waiting(desk), 0);
  EXPECT_EQ(TPostgresConnection(cluster.ConnectionString("hotel")).Rows("select RoomNo from T_Room order by RoomNo"),
            (TRows{{"010201"}, {"010202"}}));
  EXPECT_EQ(TPostgresConnection(cluster.ConnectionString("hotel"))
                .Rows("select RoomNo from T_IssueCardRecord order by RoomNo"),
            (TRows{{"010201"}, {"010202"}}));
}

}  // namespace
