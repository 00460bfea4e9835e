/*
 * Builds the names of temporary files and finds them again by the same pattern, so the two
 * functions must change together.
 */
#include "platform/WholeFileTemporaries.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

constexpr std::string_view TemporarySuffix = ".tmp";

// "<process>-<n>", both in decimal: what TemporaryFileName puts after the suffix.
bool IsTemporaryTail(std::string_view tail) {
  const auto dash = tail.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == tail.size()) return false;
  // Only the first dash is exempt: "12-3" passes, "12-3-4" does not.
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (i != dash && (tail[i] < '0' || tail[i] > '9')) return false;
  return true;
}

}  // namespace

std::string TemporaryFileName(const std::string& target, unsigned long processId, unsigned number) {
  return target + std::string(TemporarySuffix) + std::to_string(processId) + "-" + std::to_string(number);
}

void ForEachTemporaryFile(const std::string& target, const std::function<void(const std::string& path)>& visit) {
  const std::filesystem::path targetPath(target);
  // For "a/card.txt" the prefix is "card.txt.tmp", so "card.txt.tmp12-3" is visited and
  // "card.txt.tmpold" is passed over.
  const std::string prefix = targetPath.filename().string() + std::string(TemporarySuffix);
  const std::filesystem::path folder = targetPath.parent_path().empty() ? "." : targetPath.parent_path();
  std::error_code error;
  // A folder that cannot be opened or read further ends the walk quietly, since the error code
  // overloads do not throw for it.
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.starts_with(prefix) && IsTemporaryTail(std::string_view(name).substr(prefix.size())))
      visit(entry->path().string());
  }
}
