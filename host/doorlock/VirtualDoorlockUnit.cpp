#include "doorlock/VirtualDoorlockUnit.h"

#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/CodePage.h"
#include "platform/DateTimeUnit.h"

namespace {

// The card's keys in the order a written card lists them; LastCardNo comes before them and any
// other key after them.
constexpr std::array<std::string_view, 9> CardKeys = {"CardNo",    "RegisterId", "BuildingCode",
                                                      "FloorCode", "RoomCode",   "GuestName",
                                                      "CheckInTime", "CheckOutTime", "IsCopy"};
constexpr std::string_view LastCardNoKey = "LastCardNo";

std::string Flag(bool value) { return value ? "1" : "0"; }

// A text of the host (CP936) as the card holds it: UTF-8, on one line.
std::string CardText(const std::string& ansiText) {
  std::string text = AnsiToUtf8(ansiText);
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

std::string CardDateTime(double value) { return FormatDateTime("yyyy-mm-dd hh:nn:ss", DecodeOleDateTime(value)); }

// The journal shows every value it was given: one that is no date-time as its number.
std::string JournalDateTime(double value) {
  try {
    return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", DecodeOleDateTime(value));
  } catch (const std::out_of_range&) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
  }
}

int64_t CardNumber(const std::filesystem::path& file, std::string_view key, const std::string& text) {
  int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    throw EKeyValueFileError(file.string() + ": " + std::string(key) + " '" + text + "' is not a whole number");
  return number;
}

bool IsCardKey(const std::string& key) {
  for (const std::string_view cardKey : CardKeys)
    if (key == cardKey) return true;
  return false;
}

// Runs one call's work and journals it afterwards, also when the work raises an error.
template <typename TWork, typename TJournal>
void RunJournaled(TWork work, TJournal journal) {
  try {
    work();
  } catch (...) {
    journal();
    throw;
  }
  journal();
}

}  // namespace

TVirtualDoorlock::TVirtualDoorlock(const std::string& folder, std::function<void()> showOptionsDialog)
    : encoderFile_(std::filesystem::path(folder) / "encoder.txt"),
      failFile_(std::filesystem::path(folder) / "encoder-fail.txt"),
      journalFile_(std::filesystem::path(folder) / "encoder.log"),
      showOptionsDialog_(std::move(showOptionsDialog)) {}

void TVirtualDoorlock::DoShowOptions() {
  Journal({"ShowOptions"});
  if (showOptionsDialog_) showOptionsDialog_();
}

void TVirtualDoorlock::DoOpenPort() { Journal({"OpenPort"}); }

void TVirtualDoorlock::DoBeep() { Journal({"Beep"}); }

void TVirtualDoorlock::DoClosePort() { Journal({"ClosePort"}); }

bool TVirtualDoorlock::DoIssueCard(const std::string& registerId, const std::string& buildingCode,
                                   const std::string& floorCode, const std::string& roomCode,
                                   const std::string& guestName, double checkInTime, double checkInTime2,
                                   double checkOutTime, double checkOutTime2, bool isCopy, int64_t& cardNo) {
  bool issued = false;
  RunJournaled(
      [&] {
        if (FailureAsked("IssueCard")) return;
        TKeyValues keys = ReadEncoderForWriting();
        int64_t lastCardNo = 0;
        if (const auto found = keys.find(std::string(LastCardNoKey)); found != keys.end())
          lastCardNo = CardNumber(encoderFile_, LastCardNoKey, found->second);
        if (lastCardNo == std::numeric_limits<int64_t>::max())
          throw EKeyValueFileError(encoderFile_.string() + ": no card number follows LastCardNo");
        const std::string number = std::to_string(lastCardNo + 1);

        TKeyValueList pairs = {{std::string(LastCardNoKey), number},
                               {"CardNo", number},
                               {"RegisterId", CardText(registerId)},
                               {"BuildingCode", CardText(buildingCode)},
                               {"FloorCode", CardText(floorCode)},
                               {"RoomCode", CardText(roomCode)},
                               {"GuestName", CardText(guestName)},
                               {"CheckInTime", CardDateTime(checkInTime)},
                               {"CheckOutTime", CardDateTime(checkOutTime)},
                               {"IsCopy", Flag(isCopy)}};
        for (const auto& pair : keys)
          if (pair.first != LastCardNoKey && !IsCardKey(pair.first)) pairs.push_back(pair);
        WriteKeyValueFile(encoderFile_.string(), pairs);
        cardNo = lastCardNo + 1;
        issued = true;
      },
      [&] {
        Journal({"IssueCard", AnsiToUtf8(registerId), AnsiToUtf8(buildingCode), AnsiToUtf8(floorCode),
                 AnsiToUtf8(roomCode), AnsiToUtf8(guestName), JournalDateTime(checkInTime),
                 JournalDateTime(checkInTime2), JournalDateTime(checkOutTime), JournalDateTime(checkOutTime2),
                 Flag(isCopy), std::to_string(cardNo), Flag(issued)});
      });
  return issued;
}

bool TVirtualDoorlock::DoReadCard(int64_t& cardNo) {
  bool read = false;
  RunJournaled(
      [&] {
        if (FailureAsked("ReadCard")) return;
        const std::optional<TKeyValues> keys = ReadKeyValueFile(encoderFile_.string());
        if (!keys) return;
        const auto found = keys->find("CardNo");
        if (found == keys->end()) return;
        cardNo = CardNumber(encoderFile_, "CardNo", found->second);
        read = true;
      },
      [&] { Journal({"ReadCard", std::to_string(cardNo), Flag(read)}); });
  return read;
}

bool TVirtualDoorlock::DoEraseCard() {
  bool erased = false;
  RunJournaled(
      [&] {
        if (FailureAsked("EraseCard")) return;
        const std::optional<TKeyValues> keys = ReadKeyValueFile(encoderFile_.string());
        if (!keys || !keys->contains("CardNo")) return;
        TKeyValueList pairs;
        if (const auto found = keys->find(std::string(LastCardNoKey)); found != keys->end()) pairs.push_back(*found);
        for (const auto& pair : *keys)
          if (pair.first != LastCardNoKey && !IsCardKey(pair.first)) pairs.push_back(pair);
        WriteKeyValueFile(encoderFile_.string(), pairs);
        erased = true;
      },
      [&] { Journal({"EraseCard", Flag(erased)}); });
  return erased;
}

bool TVirtualDoorlock::FailureAsked(const std::string& operation) const {
  for (const std::string& line : ReadLineListFile(failFile_.string()))
    if (line == operation) return true;
  return false;
}

TKeyValues TVirtualDoorlock::ReadEncoderForWriting() const {
  std::optional<TKeyValues> keys = ReadKeyValueFile(encoderFile_.string());
  std::error_code ignored;
  // A file that counts as missing but is there was never read: replacing it would lose it.
  if (!keys && std::filesystem::exists(encoderFile_, ignored))
    throw EKeyValueFileError(encoderFile_.string() + " is not an encoder file; it is left as it is");
  return keys.value_or(TKeyValues{});
}

void TVirtualDoorlock::Journal(const std::vector<std::string>& fields) const {
  // The journal is a record for people; a call does not fail because it could not be kept.
  AppendJournalLine(journalFile_.string(), fields);
}
