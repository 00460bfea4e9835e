// zrd_store_copy: copies every row of a desk's Client.mdb (SQLite) into a shared PostgreSQL
// record store made with Client.pg.sql, for a hotel that moves its desks onto one store; or
// sends what waits in a desk's outbox, for a desk that will not start again.
//
//   zrd_store_copy [--again] CLIENT_MDB CONNECTION_STRING
//   zrd_store_copy --outbox CLIENT_OUTBOX CONNECTION_STRING
//
// Each run is one transaction: all rows or none. A copy into a store whose tables already hold
// rows is refused unless --again is given (say, to add a second desk's file). Rooms that have
// several rows in the file, or a row in the store already, keep the latest check-in time. Every
// issue record gets a RecordId made from the file's row, so that copying the same file again
// adds none of its records twice. The outbox's entries are sent as the desk sends them (each
// kept once) and removed from the outbox once the store has them. Connecting and each statement
// give up after a few seconds. The password comes from libpq's password file or a client
// certificate, never from the command line.
// Exits 0 after the copy, 1 when it failed, 2 on bad arguments.
#include <libpq-fe.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "doorlock/PostgresLinkUnit.h"
#include "doorlock/PostgresRecordStoreUnit.h"
#include "doorlock/RecordOutboxUnit.h"
#include "doorlock/SqliteStatementUnit.h"
#include "platform/DateTimeUnit.h"

namespace {

struct TArguments {
  bool Again = false;
  bool Outbox = false;
  std::string File;
  std::string ConnectionString;
};

std::optional<TArguments> ParseArguments(int argc, char** argv) {
  TArguments arguments;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--again")
      arguments.Again = true;
    else if (word == "--outbox")
      arguments.Outbox = true;
    else if (word.starts_with("--"))
      return std::nullopt;
    else
      names.push_back(word);
  }
  if (names.size() != 2 || (arguments.Again && arguments.Outbox)) return std::nullopt;
  arguments.File = names[0];
  arguments.ConnectionString = names[1];
  return arguments;
}

// A column value as text, or none for an empty one.
using TValue = std::optional<std::string>;
using TRow = std::vector<TValue>;

// Every row of a select on the file, opened read-only, as the file holds the texts.
std::vector<TRow> ReadRows(const std::string& file, const char* sql) {
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  const std::unique_ptr<sqlite3, int (*)(sqlite3*)> connection(raw, sqlite3_close_v2);
  if (opened != SQLITE_OK || sqlite3_busy_timeout(raw, 5000) != SQLITE_OK)
    throw std::runtime_error(file + ": " + SqliteError(raw).what());
  try {
    TSqliteStatement select(raw, sql);
    std::vector<TRow> rows;
    while (select.Step()) {
      TRow& row = rows.emplace_back();
      for (int column = 0; column < select.ColumnCount(); ++column) row.push_back(select.StoredText(column));
    }
    return rows;
  } catch (const std::runtime_error& error) {
    throw std::runtime_error(file + ": " + error.what());
  }
}

// Refuses a row whose date-time columns the program could not read back: PostgreSQL would take
// some such texts ("yesterday", "now") as real times.
// rowName: how the message names a row by its position.
void CheckDateTimes(const std::vector<TRow>& rows, const std::vector<int>& columns,
                    const std::function<std::string(std::size_t)>& rowName) {
  for (std::size_t row = 0; row < rows.size(); ++row)
    for (const int column : columns)
      if (rows[row][column]) try {
          ParseStoredDateTime(*rows[row][column]);
        } catch (const EConvertError& error) {
          throw std::runtime_error(rowName(row) + ": " + error.what());
        }
}

// The RecordId of a copied row: the same row of the same file always gets the same one, rows
// of different files (or different rows) practically never. FNV-1a over the row's values and
// position, two ways, for 128 bits.
std::string CopiedRecordId(const TRow& row) {
  uint64_t hashes[2] = {0xcbf29ce484222325ULL, 0x84222325cbf29ce4ULL};
  for (uint64_t& hash : hashes)
    for (const TValue& value : row) {
      const std::string text = value ? "v" + *value : "n";
      for (const char c : text + '\x1f') hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    }
  char id[40];
  std::snprintf(id, sizeof id, "mdb-%016llx%016llx", static_cast<unsigned long long>(hashes[0]),
                static_cast<unsigned long long>(hashes[1]));
  return id;
}

// The tool is never asked to stop half-way: Ctrl+C ends it, and the server rolls back.
const std::atomic<bool> NeverStopping{false};

int Copy(const TArguments& arguments) {
  TPostgresLink store(arguments.ConnectionString, NeverStopping);
  // The latest time of each room: stored date-times compare in time order as text.
  const std::vector<TRow> rooms =
      ReadRows(arguments.File, "select RoomNo, max(LastCheckInTime) from T_Room group by RoomNo");
  const std::vector<TRow> records = ReadRows(
      arguments.File,
      "select RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, CheckInTime, CheckOutTime, IsCopy, GuestName, "
      "OpratingTime, rowid from T_IssueCardRecord order by rowid");

  CheckDateTimes(rooms, {1}, [&rooms](std::size_t row) { return "T_Room, RoomNo '" + rooms[row][0].value_or("") + "'"; });
  CheckDateTimes(records, {4, 5, 6, 9},
                 [](std::size_t row) { return "T_IssueCardRecord, row " + std::to_string(row + 1); });

  store.Run("begin", {});
  const TPostgresLink::TResult held =
      store.Run("select (select count(*) from T_Room) + (select count(*) from T_IssueCardRecord)", {});
  const std::string heldRows = PQgetvalue(held.get(), 0, 0);
  if (heldRows != "0" && !arguments.Again) {
    std::cerr << "zrd_store_copy: the store already holds " << heldRows
              << " rows; nothing was copied (give --again to add this file's rows to them)\n";
    return 1;
  }
  const bool withRecordId = HasRecordIdKey(store);
  for (const TRow& room : rooms)
    store.Run(
        "insert into T_Room(RoomNo, LastCheckInTime) values($1, $2) on conflict (RoomNo) do update set "
        "LastCheckInTime = greatest(T_Room.LastCheckInTime, excluded.LastCheckInTime)",
        room);
  for (const TRow& record : records) {
    TRow values(record.begin(), record.end() - 1);
    if (!withRecordId) {
      store.Run(
          "insert into T_IssueCardRecord(RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, CheckInTime, "
          "CheckOutTime, IsCopy, GuestName, OpratingTime) values($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)",
          values);
      continue;
    }
    values.push_back(CopiedRecordId(record));
    store.Run(
        "insert into T_IssueCardRecord(RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, CheckInTime, "
        "CheckOutTime, IsCopy, GuestName, OpratingTime, RecordId) values($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11) "
        "on conflict (RecordId) do nothing",
        values);
  }
  store.Run("commit", {});
  std::cout << "zrd_store_copy: copied " << rooms.size() << " rooms and " << records.size()
            << " issued cards from " << arguments.File << "\n";
  return 0;
}

int SendOutbox(const TArguments& arguments) {
  TPostgresLink store(arguments.ConnectionString, NeverStopping);
  if (!std::filesystem::is_regular_file(arguments.File)) throw std::runtime_error(arguments.File + ": no such file");
  TRecordOutbox outbox(arguments.File);
  const std::vector<TOutboxEntry> waiting = outbox.Waiting();
  store.Run("begin", {});
  const bool withRecordId = HasRecordIdKey(store);
  for (const TOutboxEntry& entry : waiting) SendWrite(store, entry, withRecordId);
  store.Run("commit", {});
  // Stopped before this, the entries are sent again next time: the store keeps each once.
  for (const TOutboxEntry& entry : waiting) outbox.Remove(entry.Id);
  std::cout << "zrd_store_copy: sent " << waiting.size() << " entries of " << arguments.File << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<TArguments> arguments = ParseArguments(argc, argv);
  if (!arguments) {
    std::cerr << "usage: zrd_store_copy [--again] CLIENT_MDB CONNECTION_STRING\n"
                 "       zrd_store_copy --outbox CLIENT_OUTBOX CONNECTION_STRING\n"
                 "Copies every room and issued card of CLIENT_MDB into the PostgreSQL record store, or sends\n"
                 "the writes that wait in a desk's outbox.\n";
    return 2;
  }
  try {
    return arguments->Outbox ? SendOutbox(*arguments) : Copy(*arguments);
  } catch (const std::exception& error) {
    // A failed statement ends the transaction with the connection: nothing was copied.
    std::cerr << "zrd_store_copy: " << error.what() << (std::string(error.what()).ends_with('\n') ? "" : "\n")
              << "zrd_store_copy: nothing was copied\n";
    return 1;
  }
}
