// Every door lock request is answered within its deadline whatever it queues behind: a Client.mdb
// that another program keeps locked, a shared store whose server answers each write in 2.8 s.
// Many PMS requests at once, each on a connection of its own, through the real handler and store;
// a card answered as issued has its record kept, and no card is made that is not answered so.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FakeConnection.h"
#include "PostgresCluster.h"
#include "StoreTestSupport.h"
#include "doorlock/DoorlockMessageHandlerUnit.h"
#include "frame/SysOptionUnit.h"
#include "platform/CodePage.h"

namespace {

using TSteady = std::chrono::steady_clock;

// The deadline and what a loaded machine (sanitizers, other builds) may add to it.
constexpr auto Bound = TDoorlockMessageHandler::RequestDeadline + std::chrono::seconds(4);

// An encoder that makes every card at once, each with a number of its own.
class TCountingDoorlock : public TBaseDoorlock {
 public:
  std::atomic<int64_t> CardsMade{0};

 protected:
  bool DoIssueCard(const std::string&, const std::string&, const std::string&, const std::string&,
                   const std::string&, double, double, double, double, bool, int64_t& cardNo) override {
    cardNo = ++CardsMade;
    return true;
  }
};

struct TAnswer {
  std::string Reply;
  TSteady::duration Took{};
};

std::string IssueXml(int room) {
  return "<DoorRequest type=\"IssueCard\"><RequestID>9</RequestID><RegisterId>R" + std::to_string(room) +
         "</RegisterId><BuildingCode>A</BuildingCode><FloorCode>03</FloorCode><RoomCode>" + std::to_string(300 + room) +
         "</RoomCode><GuestName>G</GuestName><CheckInDate>2024-05-03</CheckInDate><CheckInTime>14:30</CheckInTime>"
         "<CheckOutDate>2024-05-05</CheckOutDate><CheckOutTime>12:00</CheckOutTime><IsCopy>0</IsCopy></DoorRequest>";
}

std::string Reply(const std::string& code, std::u8string_view message, int64_t cardNo) {
  return "<DoorResponse><RequestID></RequestID><ResultCode>" + code + "</ResultCode><ResultMessage>" +
         std::string(message.begin(), message.end()) + "</ResultMessage><CardNo>" + std::to_string(cardNo) +
         "</CardNo></DoorResponse>" + std::string(1, '\0');
}

// The card number of a reply that says the card was issued; none for any other reply.
std::optional<int64_t> IssuedCardNo(const std::string& reply) {
  const std::string issued = Reply("200", u8"发卡成功", 0);
  const std::string head = issued.substr(0, issued.find("<CardNo>") + 8);
  if (!reply.starts_with(head)) return std::nullopt;
  return std::stoll(reply.substr(head.size()));
}

class DoorlockDeadlineConcurrency : public testing::Test {
 protected:
  DoorlockDeadlineConcurrency() {
    ApplyProcessTextFormats();
    sysOption_.UseNativeDoorlockDb = true;
    sysOption_.SaveDoorlockRecord = true;
  }

  // Sends count IssueCard requests at once, each for a room of its own; their answers.
  std::vector<TAnswer> IssueAtOnce(int count) {
    std::vector<TAnswer> answers(count);
    std::vector<std::thread> pms;
    for (int i = 0; i < count; ++i)
      pms.emplace_back([this, i, &answers] {
        TFakeConnection connection;
        TDoorlockMessageHandler handler(log_, sysOption_, &device_, *store_);
        const auto start = TSteady::now();
        handler.Handle(connection, Utf8ToUtf16(IssueXml(i)));
        answers[i] = {connection.Written, TSteady::now() - start};
      });
    for (std::thread& thread : pms) thread.join();
    return answers;
  }

  std::vector<std::string> Log() const { return LogMessages(folder_ / "20240503.LOG"); }

  TTempFolder folder_;
  TLogFile log_{(folder_ / "20240503.LOG").string(), [] { return TDateTimeParts{2024, 5, 3, 9, 0, 0, 0}; }};
  TSysOption sysOption_{(folder_ / "Option.ini").string()};
  std::unique_ptr<TDoorlockRecordManager> store_ = std::make_unique<TDoorlockRecordManager>(log_);
  TCountingDoorlock device_;
};

// Another program holds Client.mdb locked for longer than any request may wait: each of 8 issues
// is answered as failed by its deadline, no card is made, and the log says what each waited for.
TEST_F(DoorlockDeadlineConcurrency, IssuesAgainstALockedClientMdbAreEachAnsweredByTheDeadline) {
  CopyEmptyClientDb(folder_);
  store_->Connect(folder_.Folder());
  TSecondConnection otherProgram(folder_ / "Client.mdb");
  otherProgram.Execute("begin exclusive");

  const std::vector<TAnswer> answers = IssueAtOnce(8);
  otherProgram.Execute("rollback");

  for (const TAnswer& answer : answers) {
    EXPECT_LE(answer.Took, Bound) << std::chrono::duration<double>(answer.Took).count() << " s";
    EXPECT_EQ(answer.Reply, Reply("500", u8"发卡失败", 0));
  }
  EXPECT_EQ(device_.CardsMade, 0);
  const std::vector<std::string> log = Log();
  const auto overdue = std::count_if(log.begin(), log.end(), [](const std::string& line) {
    return line.starts_with("The request was answered as failed at its deadline: it waited for the record store");
  });
  EXPECT_EQ(overdue, 8) << testing::PrintToString(log);
}

// The shared store's server takes 2.8 s for every write (each within its statement time-out): 30
// issues at once are each answered by the deadline, and every card answered as issued has its
// record kept, on the server or in the outbox that sends it there.
TEST_F(DoorlockDeadlineConcurrency, IssuesAgainstASlowServerAreEachAnsweredByTheDeadlineAndKept) {
  const std::string setting = SharedDatabase(ZRD_CLIENT_PG_SQL);
  TPostgresConnection server(setting);
  server.Execute(
      "create function slow_write() returns trigger language plpgsql as $$ begin perform pg_sleep(2.8); "
      "return new; end $$");
  for (const char* table : {"T_Room", "T_IssueCardRecord"})
    server.Execute(std::string("create trigger slow before insert or update on ") + table +
                   " for each row execute function slow_write()");
  store_->Connect(folder_.Folder(), setting);

  const std::vector<TAnswer> answers = IssueAtOnce(30);
  store_.reset();  // the outbox keeps what was not sent yet

  std::set<std::string> kept;
  for (const auto& row : server.Rows("select CardNo from T_IssueCardRecord")) kept.insert(row[0]);
  for (const auto& row : TSecondConnection(folder_ / "Client.outbox").Rows("select CardNo from Outbox where Kind=2"))
    kept.insert(row[0]);
  int issued = 0;
  for (const TAnswer& answer : answers) {
    EXPECT_LE(answer.Took, Bound) << std::chrono::duration<double>(answer.Took).count() << " s";
    const std::optional<int64_t> cardNo = IssuedCardNo(answer.Reply);
    if (!cardNo) continue;
    ++issued;
    EXPECT_EQ(kept.count(std::to_string(*cardNo)), 1u) << "card " << *cardNo << " answered as issued, not kept";
  }
  // Every card made was answered as issued.
  EXPECT_EQ(device_.CardsMade, issued);
  EXPECT_GT(issued, 0);
}

}  // namespace
