#include "frame/LogFileUnit.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/AppendFile.h"

namespace {

namespace fs = std::filesystem;

int64_t DayNumber(const TDateTimeParts& date) {
  return static_cast<int64_t>(std::floor(EncodeOleDateTime({date.Year, date.Month, date.Day})));
}

// The day of a day log's name "yyyymmdd.LOG" (that exact form, a real date); none for any other name.
std::optional<int64_t> DayOfLogName(const std::string& name) {
  if (name.size() != 12 || !name.ends_with(".LOG")) return std::nullopt;
  if (!std::all_of(name.begin(), name.begin() + 8, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  const TDateTimeParts date{std::stoi(name.substr(0, 4)), std::stoi(name.substr(4, 2)), std::stoi(name.substr(6, 2))};
  try {
    if (FormatDateTime("yyyymmdd", DecodeOleDateTime(EncodeOleDateTime(date))) != name.substr(0, 8))
      return std::nullopt;
    return DayNumber(date);
  } catch (const std::out_of_range&) {
    return std::nullopt;
  }
}

}  // namespace

TLogFile::TLogFile(std::string fileName, TClock clock)
    : fileName_(std::move(fileName)), clock_(std::move(clock)) {}

void TLogFile::WriteLog(std::string_view message) noexcept {
  try {
    const std::lock_guard<std::mutex> hold(lock_);
    const TDateTimeParts now = clock_();
    if (keepDays_ > 0 && lastLookDay_ != DayNumber(now)) DeleteOldDayLogs(now);
    Append(now, message);
  } catch (...) {
    // The log never fails towards its caller: the entry is lost.
  }
}

void TLogFile::SetKeepDays(int32_t keepDays) noexcept {
  try {
    const std::lock_guard<std::mutex> hold(lock_);
    keepDays_ = keepDays;
    if (keepDays_ > 0) DeleteOldDayLogs(clock_());
  } catch (...) {
    // Nothing deleted now; the next entry looks again.
  }
}

void TLogFile::Append(const TDateTimeParts& now, std::string_view message) {
  std::string entry = FormatDateTime("yyyy-mm-dd hh:nn:ss ", now);
  entry.append(message);
  entry.append("\r\n");
  // A failed append loses the entry; nothing is reported.
  AppendToFile(fileName_, entry);
}

void TLogFile::DeleteOldDayLogs(const TDateTimeParts& now) {
  const int64_t today = DayNumber(now);
  lastLookDay_ = today;
  const fs::path ownFile(fileName_);
  const fs::path folder = ownFile.parent_path().empty() ? fs::path(".") : ownFile.parent_path();
  std::vector<std::string> old;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    const std::optional<int64_t> day = DayOfLogName(name);
    // Only regular files: a symbolic link or a folder named like a log is somebody else's.
    std::error_code kindError;
    if (day && *day < today - keepDays_ && name != ownFile.filename() && entry->is_regular_file(kindError) &&
        !entry->is_symlink(kindError))
      old.push_back(name);
  }
  std::sort(old.begin(), old.end());
  const std::string keep = " (LogKeepDays=" + std::to_string(keepDays_) + ")";
  for (const std::string& name : old) {
    std::error_code removeError;
    const bool removed = fs::remove(folder / name, removeError);
    if (removeError)
      Append(now, "Cannot delete the old day log " + name + ": " + removeError.message());
    else if (removed)
      Append(now, "Deleted the old day log " + name + keep);
  }
}
