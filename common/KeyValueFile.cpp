/*
 * Turns a small hand-written file into a map of keys and values. ReadKeyValueFile fetches the
 * bytes, and ParseKeyValueText splits each line that ContentLines keeps. Those lines are views
 * into the text, which must outlive them; the pairs are copies.
 */
#include "common/KeyValueFile.h"

#include "common/TrimBlanks.h"

std::vector<std::string_view> ContentLines(std::string_view text) {
  constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(byteOrderMark)) text.remove_prefix(byteOrderMark.size());
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a line end is taken whole, and the emptied text ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::string_view content = TrimBlanks(line);
    // Trimming only decides whether the line counts; the line is kept with its blanks.
    if (!content.empty() && !content.starts_with('#')) lines.push_back(line);
  }
  return lines;
}

TKeyValues ParseKeyValueText(std::string_view text, const std::string& source) {
  TKeyValues pairs;
  for (const std::string_view line : ContentLines(text)) {
    // The first '=' splits the line: "A = b=c" gives the key "A" and the value "b=c".
    const auto equals = line.find('=');
    if (equals == std::string_view::npos)
      throw EKeyValueFileError(source + ": a line without '=': " + std::string(line));
    const std::string key(TrimBlanks(line.substr(0, equals)));
    if (key.empty()) throw EKeyValueFileError(source + ": a line without a key: " + std::string(line));
    // emplace leaves an existing key's value alone and returns false in second.
    if (!pairs.emplace(key, TrimBlanks(line.substr(equals + 1))).second)
      throw EKeyValueFileError(source + ": the key " + key + " is given twice");
  }
  return pairs;
}

std::optional<TKeyValues> ReadKeyValueFile(const std::filesystem::path& file) {
  const std::optional<std::string> text = ReadSmallFile(file);
  if (!text) return std::nullopt;
  return ParseKeyValueText(*text, file.string());
}
