#include "doorlock/SqliteConnectionUnit.h"

#include <sqlite3.h>

#include <stdexcept>

void TSqliteCloser::operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }

TSqliteConnection OpenSqlite(const std::string& file, int flags) {
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
  // SQLite makes a connection even when opening fails, for its message; none when out of memory.
  TSqliteConnection connection(raw);
  if (opened != SQLITE_OK) throw std::runtime_error(raw == nullptr ? "out of memory" : sqlite3_errmsg(raw));
  return connection;
}
