#pragma once
// The ten columns of T_IssueCardRecord, written once for every statement that names them: the
// SQLite engine's insert, the outbox's entries, the PostgreSQL engine's inserts and the copy
// tool's read of a desk's file.
#include <optional>
#include <string>
#include <vector>

#include "doorlock/RecordStoreEngineUnit.h"

class TSqliteStatement;

// "RegisterId, CardNo, ..., OpratingTime", in the order the store binds them.
std::string IssueCardRecordColumnList();
// The columns as SQLite named parameters (":RegisterId, ...").
std::string IssueCardRecordNamedParameters();
// The columns as numbered parameters "$first, ..., $first+9".
std::string IssueCardRecordNumberedParameters(int first = 1);

// How a SQLite file keeps the date-times: as the stored date-time text (Client.mdb), or as the
// program's own numbers, exactly as made (the outbox).
enum class TTimeForm { StoredText, Number };

// Binds the ten values to the statement's named parameters.
void BindIssueCardRecord(TSqliteStatement& statement, const TIssueCardRecord& record, TTimeForm times);
// The ten values from the current row's columns first to first+9. Throws EConvertError for a
// stored date-time text the program cannot read.
TIssueCardRecord ReadIssueCardRecord(TSqliteStatement& statement, int first, TTimeForm times);
// The ten values as PostgreSQL text parameters (UTF-8, stored date-time texts).
std::vector<std::optional<std::string>> IssueCardRecordTexts(const TIssueCardRecord& record);
