// The shared store's connection bounds every wait itself: the statement time-out survives a
// user's options=, a statement that waits too long is given up on the client side, a frozen
// server costs a connect no more than the deadline even with connect_timeout=0, a stop ends a
// connect at once, and after a failure the server is left alone for a moment.
#include "doorlock/PostgresLinkUnit.h"

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "PostgresCluster.h"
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

}  // namespace
