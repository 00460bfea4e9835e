#pragma once
// An open SQLite connection that closes itself when its owner lets go of it.
#include <memory>
#include <string>

struct sqlite3;

struct TSqliteCloser {
  void operator()(sqlite3* connection) const;
};
using TSqliteConnection = std::unique_ptr<sqlite3, TSqliteCloser>;

// Opens the file (a URI with SQLITE_OPEN_URI) with SQLite's open flags. Throws
// std::runtime_error with SQLite's message alone when it cannot.
TSqliteConnection OpenSqlite(const std::string& file, int flags);
