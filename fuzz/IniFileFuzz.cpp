// The INI reader and writer: every value read from any file, written back under its own section
// and key, must read back the same, and so must a new key; nothing else may change.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "ScratchFile.h"
#include "common/TrimBlanks.h"
#include "platform/IniFile.h"

namespace {

struct TEntry {
  std::string Section;
  std::string Key;
  std::string Value;
};

// A value no file can hold, so "missing" can be told from any value.
const std::string Missing = "\n<missing>\n";

// Keeps the first few different names, so that reading every section and key stays quick.
void AddName(std::vector<std::string>& names, std::string_view name) {
  constexpr std::size_t MostNames = 24;
  if (names.size() < MostNames && std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
}

// Names the file may use as a section or a key, by a loose reading of its lines: the names only
// steer which entries are read, the reader decides what they hold.
void CollectNames(std::string_view text, std::vector<std::string>& sections, std::vector<std::string>& keys) {
  sections.emplace_back();
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = TrimBlanks(line);
    if (line.starts_with('[') && line.find(']') != std::string_view::npos)
      AddName(sections, TrimBlanks(line.substr(1, line.find(']') - 1)));
    else if (line.find('=') != std::string_view::npos)
      AddName(keys, TrimBlanks(line.substr(0, line.find('='))));
  }
}

// Writes value, unless the file format cannot hold the names or the value on one line.
bool TryWrite(TIniFile& file, const TEntry& entry) {
  try {
    file.WriteString(entry.Section, entry.Key, entry.Value);
    return true;
  } catch (const std::invalid_argument&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TScratchFile scratch;
  FuzzedDataProvider input(data, size);
  TEntry fresh;
  fresh.Section = input.ConsumeRandomLengthString(16);
  fresh.Key = input.ConsumeRandomLengthString(16);
  // Blanks around a value are not kept by the format.
  fresh.Value = std::string(TrimBlanks(input.ConsumeRandomLengthString(32)));
  const int32_t number = input.ConsumeIntegral<int32_t>();
  const std::string content = input.ConsumeRemainingBytesAsString();
  scratch.Write(content);

  std::vector<std::string> sections, keys;
  CollectNames(content, sections, keys);
  std::vector<TEntry> read;
  const TIniFile original(scratch.Path());
  for (const std::string& section : sections)
    for (const std::string& key : keys) {
      const std::string value = original.ReadString(section, key, Missing);
      if (value != Missing) read.push_back({section, key, value});
    }

  // Write what was read, then a new text and a new integer, and read it all back from the file.
  TIniFile rewritten(scratch.Path());
  std::vector<TEntry> written;
  for (const TEntry& entry : read)
    if (TryWrite(rewritten, entry)) written.push_back(entry);
  const bool freshWritten = TryWrite(rewritten, fresh);
  const TEntry numberEntry{fresh.Section, fresh.Key + "#", std::to_string(number)};
  const bool numberWritten = TryWrite(rewritten, numberEntry);
  rewritten.UpdateFile();

  const TIniFile reread(scratch.Path());
  const auto sameNames = [](const TEntry& a, const TEntry& b) {
    TIniFile probe("");  // compares names the way the reader does, without a file
    probe.WriteString(a.Section, a.Key, "x");
    return probe.ReadString(b.Section, b.Key, Missing) == "x";
  };
  for (const TEntry& entry : read) {
    const bool overwritten = (freshWritten && sameNames(fresh, entry)) || (numberWritten && sameNames(numberEntry, entry));
    if (!overwritten) FUZZ_CHECK(reread.ReadString(entry.Section, entry.Key, Missing) == entry.Value);
  }
  if (freshWritten && !(numberWritten && sameNames(numberEntry, fresh)))
    FUZZ_CHECK(reread.ReadString(fresh.Section, fresh.Key, Missing) == fresh.Value);
  if (numberWritten) FUZZ_CHECK(reread.ReadInteger(numberEntry.Section, numberEntry.Key, number ^ 1) == number);
  return 0;
}
