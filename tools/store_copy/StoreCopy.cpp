// zrd_store_copy: copies every row of a desk's Client.mdb (SQLite) into a shared PostgreSQL
// record store made with Client.pg.sql, for a hotel that moves its desks onto one store.
//
//   zrd_store_copy [--again] CLIENT_MDB CONNECTION_STRING
//
// The copy is one transaction: all rows or none. A store whose tables already hold rows is
// refused unless --again is given (say, to add a second desk's file). Rooms that have several
// rows in the file, or a row in the store already, keep the latest check-in time. The password
// comes from libpq's password file or a client certificate, never from the command line.
// Exits 0 after the copy, 1 when it failed, 2 on bad arguments.
#include <libpq-fe.h>
#include <sqlite3.h>

#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "doorlock/PostgresRecordStoreUnit.h"
#include "platform/DateTimeUnit.h"

namespace {

struct TArguments {
  bool Again = false;
  std::string ClientMdb;
  std::string ConnectionString;
};

std::optional<TArguments> ParseArguments(int argc, char** argv) {
  TArguments arguments;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--again")
      arguments.Again = true;
    else if (word.starts_with("--"))
      return std::nullopt;
    else
      names.push_back(word);
  }
  if (names.size() != 2) return std::nullopt;
  arguments.ClientMdb = names[0];
  arguments.ConnectionString = names[1];
  return arguments;
}

// A column value as text, or none for an empty one.
using TValue = std::optional<std::string>;
using TRow = std::vector<TValue>;

// Every row of a select on the file, opened read-only.
std::vector<TRow> ReadRows(const std::string& file, const char* sql) {
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  const std::unique_ptr<sqlite3, int (*)(sqlite3*)> connection(raw, sqlite3_close_v2);
  if (opened != SQLITE_OK) throw std::runtime_error(file + ": " + sqlite3_errmsg(raw));
  sqlite3_busy_timeout(raw, 5000);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(raw, sql, -1, &statement, nullptr) != SQLITE_OK)
    throw std::runtime_error(file + ": " + sqlite3_errmsg(raw));
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> finalizer(statement, sqlite3_finalize);
  std::vector<TRow> rows;
  int result;
  while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
    TRow& row = rows.emplace_back();
    for (int column = 0; column < sqlite3_column_count(statement); ++column) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      row.push_back(text == nullptr ? TValue() : TValue(std::string(text, sqlite3_column_bytes(statement, column))));
    }
  }
  if (result != SQLITE_DONE) throw std::runtime_error(file + ": " + sqlite3_errmsg(raw));
  return rows;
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

class TStore {
 public:
  explicit TStore(const std::string& connectionString) {
    const char* const keywords[] = {"connect_timeout", "application_name", "dbname", "client_encoding", nullptr};
    const char* const values[] = {"10", "zrd_store_copy", connectionString.c_str(), "UTF8", nullptr};
    connection_.reset(PQconnectdbParams(keywords, values, 1));
    if (PQstatus(connection_.get()) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(connection_.get()));
  }

  // Runs a statement with text parameters; the first column of its first row, if any.
  TValue Run(const char* sql, const TRow& parameters = {}) {
    std::vector<const char*> values;
    for (const TValue& parameter : parameters) values.push_back(parameter ? parameter->c_str() : nullptr);
    const std::unique_ptr<PGresult, void (*)(PGresult*)> result(
        PQexecParams(connection_.get(), sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                     nullptr, 0),
        PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
      throw std::runtime_error(result ? PQresultErrorMessage(result.get()) : PQerrorMessage(connection_.get()));
    if (PQntuples(result.get()) == 0 || PQgetisnull(result.get(), 0, 0)) return std::nullopt;
    return std::string(PQgetvalue(result.get(), 0, 0));
  }

 private:
  std::unique_ptr<PGconn, void (*)(PGconn*)> connection_{nullptr, PQfinish};
};

int Copy(const TArguments& arguments) {
  CheckRecordStoreSetting(arguments.ConnectionString);
  // The latest time of each room: stored date-times compare in time order as text.
  const std::vector<TRow> rooms =
      ReadRows(arguments.ClientMdb, "select RoomNo, max(LastCheckInTime) from T_Room group by RoomNo");
  const std::vector<TRow> records = ReadRows(
      arguments.ClientMdb,
      "select RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, CheckInTime, CheckOutTime, IsCopy, GuestName, "
      "OpratingTime from T_IssueCardRecord order by rowid");

  CheckDateTimes(rooms, {1}, [&rooms](std::size_t row) { return "T_Room, RoomNo '" + rooms[row][0].value_or("") + "'"; });
  CheckDateTimes(records, {4, 5, 6, 9},
                 [](std::size_t row) { return "T_IssueCardRecord, row " + std::to_string(row + 1); });

  TStore store(arguments.ConnectionString);
  store.Run("begin");
  const TValue held = store.Run("select (select count(*) from T_Room) + (select count(*) from T_IssueCardRecord)");
  if (held.value_or("0") != "0" && !arguments.Again) {
    std::cerr << "zrd_store_copy: the store already holds " << *held
              << " rows; nothing was copied (give --again to add this file's rows to them)\n";
    return 1;
  }
  for (const TRow& room : rooms)
    store.Run(
        "insert into T_Room(RoomNo, LastCheckInTime) values($1, $2) on conflict (RoomNo) do update set "
        "LastCheckInTime = greatest(T_Room.LastCheckInTime, excluded.LastCheckInTime)",
        room);
  for (const TRow& record : records)
    store.Run(
        "insert into T_IssueCardRecord(RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, CheckInTime, "
        "CheckOutTime, IsCopy, GuestName, OpratingTime) values($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)",
        record);
  store.Run("commit");
  std::cout << "zrd_store_copy: copied " << rooms.size() << " rooms and " << records.size()
            << " issued cards from " << arguments.ClientMdb << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<TArguments> arguments = ParseArguments(argc, argv);
  if (!arguments) {
    std::cerr << "usage: zrd_store_copy [--again] CLIENT_MDB CONNECTION_STRING\n"
                 "Copies every room and issued card of CLIENT_MDB into the PostgreSQL record store.\n";
    return 2;
  }
  try {
    return Copy(*arguments);
  } catch (const std::exception& error) {
    // A failed statement ends the transaction with the connection: nothing was copied.
    std::cerr << "zrd_store_copy: " << error.what() << (std::string(error.what()).ends_with('\n') ? "" : "\n")
              << "zrd_store_copy: nothing was copied\n";
    return 1;
  }
}
