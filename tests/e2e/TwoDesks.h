#pragma once
// Two front desks, each a ZRD700KDoorlock with its own virtual encoder, on one PostgreSQL store
// that the test starts itself; TTest is the test's base (testing::Test or a TestWithParam).
#include <gtest/gtest.h>

#include <string>

#include "DoorlockDesk.h"
#include "HostProcess.h"
#include "PostgresCluster.h"
#include "StoreTestSupport.h"

template <class TTest>
class TTwoDesksOnOneStore : public TTest {
 protected:
  void SetUp() override {
    cluster_.CreateDatabase("hotel", ZRD_CLIENT_PG_SQL);
    for (THostProcess* desk : {&deskA_, &deskB_}) {
      WriteDeskOptions(*desk, cluster_.ConnectionString("hotel"));
      ASSERT_TRUE(desk->Start()) << desk->StandardError();
    }
  }

  TRows Rows(const std::string& sql) const { return TPostgresConnection(cluster_.ConnectionString("hotel")).Rows(sql); }

  TPostgresCluster cluster_;
  THostProcess deskA_{true, DoorlockProgram};
  THostProcess deskB_{true, DoorlockProgram};
};
