// The shared store's connection bounds every wait itself: the statement time-out survives a
// user's options=, a statement that waits too long is given up on the client side, a frozen
// server costs a connect no more than the deadline even with connect_timeout=0, a stop ends a
// connect at once, and after a failure the server is left alone for a moment.
#include "doorlock/PostgresLinkUnit.h"

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "PostgresCluster.h"
#include "PostgresProxy.h"
#include "StoreTestSupport.h"

namespace {

class PostgresLinkTest : public testing::Test {
 protected:

  // The first value of a statement's result.
  static std::string Value(TPostgresLink& link, const char* sql) {
    const TPostgresLink::TResult result = link.Run(sql, {});
    return PQgetvalue(result.get(), 0, 0);
  }

  // The message of the ERecordStoreUnreachable that work throws; "" when it throws none.
  template <typename TWork>
  static std::string Unreachable(TWork work) {
    try {
      work();
    } catch (const ERecordStoreUnreachable& error) {
      return error.what();
    }
    return "";
  }

  std::atomic<bool> stopping_{false};
};

// On a database of the cluster that the test program shares.
class PostgresLinkSharedTest : public PostgresLinkTest {
 protected:
  const std::string& Setting() const { return setting_; }
  const std::string setting_ = SharedDatabase(ZRD_CLIENT_PG_SQL);
};

// On a cluster of its own, for cases that freeze it.
class PostgresLinkFrozenTest : public PostgresLinkTest {
 protected:
  std::string Setting() const { return cluster_.ConnectionString("postgres"); }
  TPostgresCluster cluster_;
};

TEST_F(PostgresLinkSharedTest, UsersOptionsAreAddedToTheStatementTimeOut) {
  TPostgresLink link(Setting() + " options='-c search_path=public'", stopping_);
  EXPECT_EQ(Value(link, "show statement_timeout"), "5s");
  EXPECT_EQ(Value(link, "show search_path"), "public");
}

TEST_F(PostgresLinkSharedTest, StatementThatWaitsTooLongIsGivenUpByTheProgram) {
  TPostgresConnection otherDesk(Setting());
  otherDesk.Execute("begin; lock table T_Room");
  TPostgresLink link(Setting(), stopping_);
  // Before the server's own time-out (5 s) would cancel it.
  EXPECT_EQ(Unreachable([&] { link.Run("select count(*) from T_Room", {}); }),
            "The record store did not answer within 3 s");
  otherDesk.Execute("rollback");
  // The server is left alone for a moment after that.
  EXPECT_EQ(Unreachable([&] { link.Connect(); }), "The record store did not answer a moment ago");
}

TEST_F(PostgresLinkFrozenTest, FrozenServerCostsAConnectTheDeadlineEvenWithoutATimeOut) {
  cluster_.Freeze();
  TPostgresLink link(Setting() + " connect_timeout=0", stopping_);
  const std::string message = Unreachable([&] { link.Connect(); });
  cluster_.Thaw();
  EXPECT_EQ(message, "The record store did not answer within 3 s");
}

TEST_F(PostgresLinkFrozenTest, StopEndsAConnectAtOnce) {
  cluster_.Freeze();
  TPostgresLink link(Setting() + " connect_timeout=0", stopping_);
  std::thread stop([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stopping_ = true;
  });
  const std::string message = Unreachable([&] { link.Connect(); });
  stop.join();
  cluster_.Thaw();
  EXPECT_EQ(message, "The program is stopping: the record store is not connected");
}

// The server's ErrorResponse comes, but its ReadyForQuery is held: the statement still ends by
// its deadline (with a margin for a loaded machine), and its connection is given up.
TEST(PostgresLinkHeldReply, ReplyHeldAfterAnErrorEndsAtTheStatementDeadline) {
  TPostgresProxy proxy(SharedPostgresPort());
  const std::string setting = SharedDatabase(ZRD_CLIENT_PG_SQL) + " port=" + std::to_string(proxy.Port()) +
                              " sslmode=disable gssencmode=disable";
  const std::atomic<bool> stopping{false};
  TPostgresLink link(setting, stopping);
  ASSERT_TRUE(link.Connect());
  proxy.HoldAfterError();
  // Should the statement wait for the held message, it gets it after a while and shows how long.
  std::promise<void> returned;
  std::thread releaser([&proxy, ended = returned.get_future()] {
    ended.wait_for(std::chrono::seconds(12));
    proxy.Release();
  });
  const auto start = std::chrono::steady_clock::now();
  std::string message;
  try {
    link.Run("select 1/0", {});
  } catch (const std::runtime_error& error) {
    message = error.what();
  }
  const auto took = std::chrono::steady_clock::now() - start;
  returned.set_value();
  releaser.join();
  EXPECT_NE(message.find("did not answer within 3 s"), std::string::npos) << message;
  EXPECT_LT(took, TPostgresLink::StatementDeadline + std::chrono::seconds(3));
}

// A host name is looked up by the program itself (within the connect deadline) and connected
// to by its address.
TEST(PostgresLinkHostName, HostNameIsLookedUpAndConnected) {
  const std::atomic<bool> stopping{false};
  TPostgresLink link(SharedDatabase(ZRD_CLIENT_PG_SQL) + " host=localhost", stopping);
  EXPECT_TRUE(link.Connect());
  const TPostgresLink::TResult result = link.Run("select inet_client_addr()", {});
  EXPECT_EQ(std::string(PQgetvalue(result.get(), 0, 0)), "127.0.0.1");
}

}  // namespace
