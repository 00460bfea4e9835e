/*
 * Carries one SQL statement from preparation through binding and stepping to reading the columns
 * of the row it stands on. Each bind finds its parameter by name and passes SQLite's result
 * through one check, so a wrong name or a refused value throws before the statement runs. Text
 * turns from ANSI to UTF-8 on the way in and back on the way out, except where the stored form is
 * asked for. Column values have a meaning only after Step has returned true.
 */
#include "doorlock/SqliteStatementUnit.h"

#include <sqlite3.h>

#include <string_view>

#include "platform/CodePage.h"
#include "platform/DateTimeUnit.h"

std::runtime_error SqliteError(sqlite3* connection) { return std::runtime_error(sqlite3_errmsg(connection)); }

void TSqliteStatement::TFinalizer::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

TSqliteStatement::TSqliteStatement(sqlite3* connection, const char* sql) : connection_(connection) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(connection_, sql, -1, &statement, nullptr) != SQLITE_OK) {
    // A failed prepare leaves the handle null and finalizing null does nothing, so the connection
    // still holds the prepare's message for the throw.
    sqlite3_finalize(statement);
    throw SqliteError(connection_);
  }
  statement_.reset(statement);
}

void TSqliteStatement::BindText(const char* name, const std::string& ansiText) {
  const std::string utf8 = AnsiToUtf8(ansiText);
  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; utf8 is destroyed on return,
  // before Step uses the value.
  Check(sqlite3_bind_text(statement_.get(), Index(name), utf8.data(), static_cast<int>(utf8.size()),
                          SQLITE_TRANSIENT));
}

void TSqliteStatement::BindInteger(const char* name, int32_t value) {
  Check(sqlite3_bind_int(statement_.get(), Index(name), value));
}

void TSqliteStatement::BindBoolean(const char* name, bool value) { BindInteger(name, value ? 1 : 0); }

void TSqliteStatement::BindInt64(const char* name, int64_t value) {
  Check(sqlite3_bind_int64(statement_.get(), Index(name), value));
}

void TSqliteStatement::BindReal(const char* name, double value) {
  Check(sqlite3_bind_double(statement_.get(), Index(name), value));
}

void TSqliteStatement::BindDateTime(const char* name, double value) {
  const std::string text = FormatStoredDateTime(value);
  Check(sqlite3_bind_text(statement_.get(), Index(name), text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT));
}

bool TSqliteStatement::Step() {
  const int result = sqlite3_step(statement_.get());
  if (result == SQLITE_ROW) return true;
  // An insert or update without returned rows ends here on its first step, so false means
  // finished, not failed.
  if (result == SQLITE_DONE) return false;
  throw SqliteError(connection_);
}

double TSqliteStatement::DateTimeColumn(int column) {
  // The type is asked before the text is fetched, because SQLite leaves it undefined once a value
  // has been converted.
  if (IsNull(column)) return 0;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_.get(), column));
  const std::string_view value(text == nullptr ? "" : text,
                               static_cast<std::size_t>(sqlite3_column_bytes(statement_.get(), column)));
  return ParseStoredDateTime(value);
}

std::string TSqliteStatement::TextColumn(int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_.get(), column));
  if (text == nullptr) return {};
  return Utf8ToAnsi(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_.get(), column))));
}

int64_t TSqliteStatement::Int64Column(int column) { return sqlite3_column_int64(statement_.get(), column); }

double TSqliteStatement::RealColumn(int column) { return sqlite3_column_double(statement_.get(), column); }

bool TSqliteStatement::IsNull(int column) { return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL; }

std::optional<std::string> TSqliteStatement::StoredText(int column) {
  if (IsNull(column)) return std::nullopt;
  // Text first, length second: fetching the text may convert the value, and the byte count must be
  // that of the result.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_.get(), column));
  return std::string(text == nullptr ? "" : text, static_cast<std::size_t>(sqlite3_column_bytes(statement_.get(), column)));
}

int TSqliteStatement::ColumnCount() { return sqlite3_column_count(statement_.get()); }

int TSqliteStatement::Index(const char* name) {
  const int index = sqlite3_bind_parameter_index(statement_.get(), name);
  // SQLite numbers parameters from 1 and gives 0 for an unknown name, without setting a connection
  // error, so the message is made here.
  if (index == 0) throw std::runtime_error(std::string("no parameter ") + name);
  return index;
}

void TSqliteStatement::Check(int result) {
  if (result != SQLITE_OK) throw SqliteError(connection_);
}
