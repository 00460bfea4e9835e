/*
 * Loads the whole file, cuts it at line feeds and has AddLine check each line and store its pair.
 * The pairs gather in a local map, so a bad line throws and the caller gets no partial result.
 */
#include "KeyValueFile.h"

#include <stdexcept>
#include <string_view>

#include "SmallFile.h"

namespace {


std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

void AddLine(std::string_view line, TKeyValues& pairs) {
  // Trim does not remove a carriage return, so it would stay at the end of the value.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (Trim(line).empty() || Trim(line).front() == '#') return;
  // The first '=' splits the line: "Text1=a=b" gives the value "a=b".
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) throw std::runtime_error("line without '=': " + std::string(line));
  const std::string key(Trim(line.substr(0, equals)));
  if (key.empty()) throw std::runtime_error("line without a key: " + std::string(line));
  if (!pairs.emplace(key, Trim(line.substr(equals + 1))).second)
    throw std::runtime_error("key given twice: " + key);
}

}  // namespace

std::optional<TKeyValues> ReadKeyValueFile(const std::filesystem::path& file) {
  const std::optional<std::string> text = ReadSmallFile(file, MaxBehaviourFileSize);
  if (!text) return std::nullopt;

  std::string_view rest(*text);
  constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
  if (rest.starts_with(byteOrderMark)) rest.remove_prefix(byteOrderMark.size());
  TKeyValues pairs;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    AddLine(rest.substr(0, end), pairs);
    // Without a final line feed end is npos, and end + 1 would wrap to 0 and take the same line
    // again.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return pairs;
}
