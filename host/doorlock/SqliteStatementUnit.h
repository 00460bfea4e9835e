#pragma once
// One prepared SQLite statement with parameters bound by name (":Name"): texts converted from
// the ANSI code page to UTF-8, date-times stored as text in the stored date-time form. Every
// failure throws std::runtime_error with SQLite's message alone, the line the store logs.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

// The error of the connection's last call.
std::runtime_error SqliteError(sqlite3* connection);

class TSqliteStatement {
 public:
  TSqliteStatement(sqlite3* connection, const char* sql);

  void BindText(const char* name, const std::string& ansiText);
  void BindInteger(const char* name, int32_t value);
  void BindBoolean(const char* name, bool value);
  void BindInt64(const char* name, int64_t value);
  // A number kept exactly as it is (a date-time the program itself reads back).
  void BindReal(const char* name, double value);
  // Throws std::out_of_range for a value that is no date-time.
  void BindDateTime(const char* name, double value);

  // Runs the statement to its next row; false when there is none.
  bool Step();
  // The column of the current row as a date-time; 0 when it is empty.
  double DateTimeColumn(int column);
  // The column of the current row as the program's values: a text in the ANSI code page, a
  // number. An empty column is "" or 0.
  std::string TextColumn(int column);
  int64_t Int64Column(int column);
  double RealColumn(int column);
  bool IsNull(int column);
  // The column's text as the file holds it (UTF-8); nothing when it is empty.
  std::optional<std::string> StoredText(int column);
  int ColumnCount();

 private:
  struct TFinalizer {
    void operator()(sqlite3_stmt* statement) const;
  };

  int Index(const char* name);
  void Check(int result);

  sqlite3* connection_;
  std::unique_ptr<sqlite3_stmt, TFinalizer> statement_;
};
