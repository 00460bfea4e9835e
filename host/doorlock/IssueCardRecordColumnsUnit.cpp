/*
 * Builds the SQL text for the ten journal columns and moves a record's values into and out of
 * statements. The column and parameter lists all come from one array, so their order agrees.
 * Binding to SQLite goes by name, whereas reading a row and making the PostgreSQL texts go by
 * position and must follow the array by hand.
 */
#include "doorlock/IssueCardRecordColumnsUnit.h"

#include <array>

#include "doorlock/SqliteStatementUnit.h"
#include "platform/CodePage.h"
#include "platform/DateTimeUnit.h"

namespace {

// A change of order here must also be made in ReadIssueCardRecord's offsets and in
// IssueCardRecordTexts, or values land in the wrong columns.
constexpr std::array<const char*, 10> Columns = {"RegisterId",   "CardNo",      "RoomNo", "CardType",
                                                 "LastCheckInTime", "CheckInTime", "CheckOutTime",
                                                 "IsCopy",       "GuestName",   "OpratingTime"};

// The ten columns, each written as name gives it, separated by commas.
template <typename TName>
std::string Joined(TName name) {
  std::string list;
  for (std::size_t i = 0; i < Columns.size(); ++i) list += (i > 0 ? ", " : "") + name(i);
  return list;
}

std::string Parameter(const char* column) { return std::string(":") + column; }

}  // namespace

std::string IssueCardRecordColumnList() {
  return Joined([](std::size_t i) { return std::string(Columns[i]); });
}

std::string IssueCardRecordNamedParameters() {
  return Joined([](std::size_t i) { return Parameter(Columns[i]); });
}

std::string IssueCardRecordNumberedParameters(int first) {
  // With first = 3 the list runs from $3 to $12, leaving $1 and $2 to the caller's statement.
  return Joined([first](std::size_t i) { return "$" + std::to_string(first + static_cast<int>(i)); });
}

void BindIssueCardRecord(TSqliteStatement& statement, const TIssueCardRecord& record, TTimeForm times) {
  // Takes the bare column name and adds the colon itself, unlike the direct binds below, which
  // spell it out.
  const auto bindTime = [&](const char* column, double value) {
    if (times == TTimeForm::Number)
      statement.BindReal(Parameter(column).c_str(), value);
    else
      statement.BindDateTime(Parameter(column).c_str(), value);
  };
  statement.BindText(":RegisterId", record.RegisterId);
  statement.BindText(":CardNo", record.CardNo);
  statement.BindText(":RoomNo", record.RoomNo);
  statement.BindInteger(":CardType", record.CardType);
  bindTime("LastCheckInTime", record.LastCheckInTime);
  bindTime("CheckInTime", record.CheckInTime);
  bindTime("CheckOutTime", record.CheckOutTime);
  statement.BindBoolean(":IsCopy", record.IsCopy);
  statement.BindText(":GuestName", record.GuestName);
  bindTime("OpratingTime", record.OpratingTime);
}

TIssueCardRecord ReadIssueCardRecord(TSqliteStatement& statement, int first, TTimeForm times) {
  // Column is the offset within the record: with first = 2, LastCheckInTime (offset 4) is read
  // from column 6. The form must be the one the row was written with.
  const auto time = [&](int column) {
    return times == TTimeForm::Number ? statement.RealColumn(first + column) : statement.DateTimeColumn(first + column);
  };
  TIssueCardRecord record;
  record.RegisterId = statement.TextColumn(first);
  record.CardNo = statement.TextColumn(first + 1);
  record.RoomNo = statement.TextColumn(first + 2);
  record.CardType = static_cast<int32_t>(statement.Int64Column(first + 3));
  record.LastCheckInTime = time(4);
  record.CheckInTime = time(5);
  record.CheckOutTime = time(6);
  // Any stored number other than 0 counts as a copy.
  record.IsCopy = statement.Int64Column(first + 7) != 0;
  record.GuestName = statement.TextColumn(first + 8);
  record.OpratingTime = time(9);
  return record;
}

// The texts stand in the order of the numbered parameters. Every entry holds a value, so an empty
// guest name goes out as an empty text and not as NULL. The record's strings are in the ANSI code
// page and are converted here; the numbers and "true" or "false" need no conversion.
std::vector<std::optional<std::string>> IssueCardRecordTexts(const TIssueCardRecord& record) {
  return {AnsiToUtf8(record.RegisterId),
          AnsiToUtf8(record.CardNo),
          AnsiToUtf8(record.RoomNo),
          std::to_string(record.CardType),
          FormatStoredDateTime(record.LastCheckInTime),
          FormatStoredDateTime(record.CheckInTime),
          FormatStoredDateTime(record.CheckOutTime),
          record.IsCopy ? "true" : "false",
          AnsiToUtf8(record.GuestName),
          FormatStoredDateTime(record.OpratingTime)};
}
