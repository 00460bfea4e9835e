// SQLite as the Windows build links it: the amalgamation from the pinned npm package, built in.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TempFolder.h"
#include "doorlock/SqliteConnectionUnit.h"

namespace {

// Checks the linked SQLite in two steps: first its version and threading mode, then a row written
// through one connection and read back through another. Each prepared statement goes straight into
// a TStatement, which finalizes it at the end of its scope. It is declared after its connection,
// so it is destroyed first, while the database is still open.
struct TFinalize {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using TStatement = std::unique_ptr<sqlite3_stmt, TFinalize>;

TSqliteConnection Open(const std::string& file) {
  return OpenSqlite(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

void Execute(sqlite3* database, const char* sql) {
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(database, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << ": " << sql;
  // Does nothing when the statement succeeded and error stayed null.
  sqlite3_free(error);
}

TEST(SqliteWindows, IsTheLibraryItsHeaderDescribesAndSafeForThreads) {
  EXPECT_EQ(sqlite3_libversion_number(), SQLITE_VERSION_NUMBER);
  // 1 means serialized mode; a build without mutexes gives 0, a multi-thread one 2.
  EXPECT_EQ(sqlite3_threadsafe(), 1);
}

TEST(SqliteWindows, WalDatabaseKeepsBoundTextAcrossConnections) {
  const TTempFolder folder;
  const std::string file = (folder / "Client.mdb").string();
  // GB18030 bytes of a guest's name, as the host keeps its texts.
  const std::string name = "\xD5\xC5\xC8\xFD";
  {
    const TSqliteConnection database = Open(file);
    ASSERT_TRUE(database);
    Execute(database.get(), "PRAGMA journal_mode=WAL");
    Execute(database.get(), "CREATE TABLE T_Guest (RoomNo TEXT, GuestName BLOB)");
    sqlite3_stmt* raw = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(database.get(), "INSERT INTO T_Guest VALUES (:RoomNo, :GuestName)", -1, &raw, nullptr),
              SQLITE_OK);
    const TStatement insert(raw);
    // The quote and dashes would end the literal and start a comment if pasted into the SQL;
    // bound, they stay data.
    sqlite3_bind_text(insert.get(), sqlite3_bind_parameter_index(insert.get(), ":RoomNo"), "0101'--", -1, SQLITE_TRANSIENT);
    // Bound with its length, 4 here, as a blob, so SQLite never treats these non-UTF-8 bytes as
    // text.
    sqlite3_bind_blob(insert.get(), sqlite3_bind_parameter_index(insert.get(), ":GuestName"), name.data(),
                      static_cast<int>(name.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(insert.get()), SQLITE_DONE);
  }
  // The first connection closed with the block above, so the row must come from the stored
  // database.
  const TSqliteConnection database = Open(file);
  ASSERT_TRUE(database);
  sqlite3_stmt* raw = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(database.get(), "SELECT RoomNo, GuestName FROM T_Guest", -1, &raw, nullptr), SQLITE_OK);
  const TStatement select(raw);
  ASSERT_EQ(sqlite3_step(select.get()), SQLITE_ROW);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0))), "0101'--");
  EXPECT_EQ(std::string(static_cast<const char*>(sqlite3_column_blob(select.get(), 1)),
                        static_cast<std::size_t>(sqlite3_column_bytes(select.get(), 1))),
            name);
  // No second row: the insert ran exactly once.
  EXPECT_EQ(sqlite3_step(select.get()), SQLITE_DONE);
}

}  // namespace
