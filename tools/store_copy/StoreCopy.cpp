// zrd_store_copy: copies every row of a desk's Client.mdb (SQLite) into a shared PostgreSQL
// record store made with Client.pg.sql, for a hotel that moves its desks onto one store; or
// sends what waits in a desk's outbox, for a desk that will not start again.
//
//   zrd_store_copy [--again] CLIENT_MDB CONNECTION_STRING
//   zrd_store_copy --outbox CLIENT_OUTBOX CONNECTION_STRING
//
// Each run is one transaction: all rows or none. A copy into a store whose tables already hold
// rows is refused unless --again is given (say, to add a second desk's file). Rooms that have
// several rows in the file, or a row in the store already, keep the latest check-in time (compared
// as times, whatever form the file's texts take). Every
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
#include <map>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "doorlock/IssueCardRecordColumnsUnit.h"
#include "doorlock/PostgresLinkUnit.h"
#include "doorlock/PostgresRecordStoreUnit.h"
#include "doorlock/RecordOutboxUnit.h"
#include "doorlock/SqliteConnectionUnit.h"
#include "doorlock/SqliteStatementUnit.h"
#include "platform/CodePage.h"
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

TSqliteConnection OpenReadOnly(const std::string& file) {
  try {
    TSqliteConnection connection = OpenSqlite(file, SQLITE_OPEN_READONLY);
    if (sqlite3_busy_timeout(connection.get(), 5000) != SQLITE_OK) throw SqliteError(connection.get());
    return connection;
  } catch (const std::runtime_error& error) {
    throw std::runtime_error(file + ": " + error.what());
  }
}

// The latest check-in time of each room of the file, compared as times: the texts may be
// written in several forms ("2024-05-03T14:30:00", "2024-05-03 15:00:00.000").
std::map<std::string, double> LatestRoomTimes(sqlite3* file, const std::string& fileName) {
  std::map<std::string, double> rooms;
  TSqliteStatement select(file, "select RoomNo, LastCheckInTime from T_Room");
  while (select.Step()) {
    const std::string roomNo = select.TextColumn(0);
    try {
      const double time = select.DateTimeColumn(1);
      const auto [room, added] = rooms.emplace(roomNo, time);
      if (!added && time > room->second) room->second = time;
    } catch (const EConvertError& error) {
      throw std::runtime_error(fileName + ": T_Room, RoomNo '" + AnsiToUtf8(roomNo) + "': " + error.what());
    }
  }
  return rooms;
}

// The RecordId of a copied row: the same row of the same file always gets the same one, rows
// of different files (or different rows) practically never. FNV-1a over the row's stored texts
// and position, two ways, for 128 bits.
std::string CopiedRecordId(TSqliteStatement& row, int columns) {
  uint64_t hashes[2] = {0xcbf29ce484222325ULL, 0x84222325cbf29ce4ULL};
  for (uint64_t& hash : hashes)
    for (int column = 0; column < columns; ++column) {
      const std::optional<std::string> value = row.StoredText(column);
      const std::string text = value ? "v" + *value : "n";
      for (const char c : text + '\x1f') hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    }
  char id[40];
  std::snprintf(id, sizeof id, "mdb-%016llx%016llx", static_cast<unsigned long long>(hashes[0]),
                static_cast<unsigned long long>(hashes[1]));
  return id;
}

// Every issue record of the file, in its order, each with the RecordId made from its row.
// Refuses a row whose date-times the program could not read back: PostgreSQL would take some
// such texts ("yesterday", "now") as real times.
std::vector<TOutboxEntry> IssueRecords(sqlite3* file, const std::string& fileName) {
  std::vector<TOutboxEntry> records;
  TSqliteStatement select(file, ("select " + IssueCardRecordColumnList() + ", rowid from T_IssueCardRecord order by rowid").c_str());
  while (select.Step()) {
    TOutboxEntry& entry = records.emplace_back();
    entry.Kind = TOutboxEntry::TKind::IssueCardRecord;
    try {
      entry.Record = ReadIssueCardRecord(select, 0, TTimeForm::StoredText);
    } catch (const EConvertError& error) {
      throw std::runtime_error(fileName + ": T_IssueCardRecord, row " + std::to_string(records.size()) + ": " +
                               error.what());
    }
    entry.Record.RecordId = CopiedRecordId(select, 11);
  }
  return records;
}

// The tool is never asked to stop half-way: Ctrl+C ends it, and the server rolls back.
const std::atomic<bool> NeverStopping{false};

int Copy(const TArguments& arguments) {
  TPostgresLink store(arguments.ConnectionString, NeverStopping);
  const TSqliteConnection file = OpenReadOnly(arguments.File);
  std::map<std::string, double> rooms;
  std::vector<TOutboxEntry> records;
  try {
    rooms = LatestRoomTimes(file.get(), arguments.File);
    records = IssueRecords(file.get(), arguments.File);
  } catch (const std::runtime_error& error) {
    const std::string message = error.what();
    throw std::runtime_error(message.starts_with(arguments.File) ? message : arguments.File + ": " + message);
  }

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
  // A room with a row in the store already keeps the later time.
  for (const auto& [roomNo, time] : rooms) {
    TOutboxEntry room;
    room.Record.RoomNo = roomNo;
    room.Record.LastCheckInTime = time;
    SendWrite(store, room, withRecordId, TRoomTimeRule::KeepLater);
  }
  for (const TOutboxEntry& record : records) SendWrite(store, record, withRecordId, TRoomTimeRule::KeepLater);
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
  for (const TOutboxEntry& entry : waiting) SendWrite(store, entry, withRecordId, TRoomTimeRule::KeepLater);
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
