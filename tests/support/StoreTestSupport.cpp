/*
 * Reads back what a program left in a test's folder: its log, cut into messages, and its database,
 * through a separate SQLite connection. Execute and Rows turn a failure of SQLite into
 * std::runtime_error with SQLite's own text.
 */
#include "StoreTestSupport.h"

#include <stdexcept>

std::vector<std::string> LogMessages(const std::filesystem::path& logFile) {
  const std::string text = ReadFileBytes(logFile);
  // sizeof counts the literal's closing zero, so this is 20; every line must hold at least that
  // many characters.
  constexpr std::size_t StampLength = sizeof "yyyy-mm-dd hh:nn:ss " - 1;
  std::vector<std::string> messages;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    // A last line without CR LF runs to the end of the text; start then passes the size and the
    // loop ends.
    if (end == std::string::npos) end = text.size();
    messages.push_back(text.substr(start + StampLength, end - start - StampLength));
    start = end + 2;
  }
  return messages;
}

void CopyEmptyClientDb(const TTempFolder& folder) {
  std::filesystem::copy_file(ZRD_CLIENT_DB, folder / "Client.mdb");
}

TSecondConnection::TSecondConnection(const std::filesystem::path& file)
    : connection_(OpenSqlite(file.string(), SQLITE_OPEN_READWRITE)) {
  // While another connection holds the file's lock, a statement retries for up to 5 s before it
  // fails as busy.
  sqlite3_busy_timeout(connection_.get(), 5000);
}

void TSecondConnection::Execute(const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(connection_.get(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error == nullptr ? "error" : error;
    sqlite3_free(error);
    throw std::runtime_error(message);
  }
}

std::vector<std::vector<std::string>> TSecondConnection::Rows(const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(connection_.get(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(connection_.get()));
  std::vector<std::vector<std::string>> rows;
  int result;
  while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
    std::vector<std::string>& row = rows.emplace_back();
    for (int column = 0; column < sqlite3_column_count(statement); ++column) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      row.push_back(text == nullptr ? "NULL" : std::string(text, sqlite3_column_bytes(statement, column)));
    }
  }
  // The loop ends on an error as well as on the last row; finalizing before the check keeps the
  // throw from leaking the statement.
  sqlite3_finalize(statement);
  if (result != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(connection_.get()));
  return rows;
}
