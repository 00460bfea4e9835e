/*
 * Plays an encoder on top of a card file. Each operation hands RunJournaled two functions: one
 * does the work and gives the result, the other lists the journal's fields, and both share the
 * caller's cardNo by reference. The work first asks whether a failure was requested, then reads
 * the card, and writes only when every check has passed. Issue and erase rewrite the whole list of
 * keys, carrying over LastCardNo and keys that are not the card's own.
 */
#include "doorlock/VirtualDoorlockUnit.h"

#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#include "common/WholeNumber.h"
#include "platform/CodePage.h"
#include "platform/DateTimeUnit.h"

namespace {

// The card's keys in the order a written card lists them; LastCardNo comes before them and any
// other key after them.
constexpr std::array<std::string_view, 9> CardKeys = {"CardNo",    "RegisterId", "BuildingCode",
                                                      "FloorCode", "RoomCode",   "GuestName",
                                                      "CheckInTime", "CheckOutTime", "IsCopy"};
constexpr std::string_view LastCardNoKey = "LastCardNo";

// A number as the journal writes one that is no date-time.
std::string NumberText(double value) {
  // The shortest form of a double takes at most 24 characters, so the buffer cannot run out and
  // the error code needs no look.
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::string(digits, end);
}

// Gives the time to the second: 45292.5 becomes "2024-01-01 12:00:00". A value outside the date
// range becomes an error that names the key, so the card never holds a bare number as a time.
std::string CardDateTime(std::string_view key, double value) {
  try {
    return FormatDateTime("yyyy-mm-dd hh:nn:ss", DecodeOleDateTime(value));
  } catch (const std::out_of_range&) {
    throw EUnstorableValue(key, NumberText(value) + " is no date");
  }
}

// The journal shows every value it was given: one that is no date-time as its number.
std::string JournalDateTime(double value) {
  try {
    return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", DecodeOleDateTime(value));
  } catch (const std::out_of_range&) {
    return NumberText(value);
  }
}

// Malformed text throws instead of counting as 0, which would start the numbering again at 1. The
// file and key serve only the message.
int64_t CardNumber(const std::string& file, std::string_view key, const std::string& text) {
  const std::optional<int64_t> number = ParseWholeNumber<int64_t>(text);
  if (!number) throw EKeyValueFileError(file + ": " + std::string(key) + " '" + text + "' is not a whole number");
  return *number;
}

bool IsCardKey(const std::string& key) {
  for (const std::string_view cardKey : CardKeys)
    if (key == cardKey) return true;
  return false;
}

}  // namespace

TVirtualDoorlock::TVirtualDoorlock(const std::string& folder, TVirtualDeviceOptions showOptionsDialog)
    : TVirtualDevice(folder, "encoder", std::move(showOptionsDialog)) {}

bool TVirtualDoorlock::DoIssueCard(const std::string& registerId, const std::string& buildingCode,
                                   const std::string& floorCode, const std::string& roomCode,
                                   const std::string& guestName, double checkInTime, double checkInTime2,
                                   double checkOutTime, double checkOutTime2, bool isCopy, int64_t& cardNo) {
  return files_.RunJournaled(
      [&] {
        if (files_.FailureAsked("IssueCard")) return false;
        const TKeyValues keys = files_.ReadCardForWriting();
        int64_t lastCardNo = 0;
        // Without the key the count starts from 0, so the first card gets 1; with LastCardNo 41
        // the new card gets 42.
        if (const auto found = keys.find(std::string(LastCardNoKey)); found != keys.end())
          lastCardNo = CardNumber(files_.CardFile(), LastCardNoKey, found->second);
        // Adding 1 to the largest value would overflow, which is undefined for a signed number;
        // the throw comes before anything is written.
        if (lastCardNo == std::numeric_limits<int64_t>::max())
          throw EKeyValueFileError(files_.CardFile() + ": no card number follows LastCardNo");
        const std::string number = std::to_string(lastCardNo + 1);

        // The number is stored twice because erasing drops CardNo but keeps LastCardNo. Both times
        // are converted while this list is built, so one that is no date stops the issue with the
        // card file still unwritten. The second check-in and check-out times go to the journal
        // only.
        TKeyValueList pairs = {{std::string(LastCardNoKey), number},
                               {"CardNo", number},
                               {"RegisterId", AnsiToUtf8(registerId)},
                               {"BuildingCode", AnsiToUtf8(buildingCode)},
                               {"FloorCode", AnsiToUtf8(floorCode)},
                               {"RoomCode", AnsiToUtf8(roomCode)},
                               {"GuestName", AnsiToUtf8(guestName)},
                               {"CheckInTime", CardDateTime("CheckInTime", checkInTime)},
                               {"CheckOutTime", CardDateTime("CheckOutTime", checkOutTime)},
                               {"IsCopy", Flag(isCopy)}};
        // Keys the card does not own survive the rewrite; the old card's own keys are skipped, as
        // their new values are already in the list.
        for (const auto& pair : keys)
          if (pair.first != LastCardNoKey && !IsCardKey(pair.first)) pairs.push_back(pair);
        files_.WriteCard(pairs);
        // Set after the write, so a write that throws leaves the caller's number as it was.
        cardNo = lastCardNo + 1;
        return true;
      },
      [&]() -> std::vector<std::string> {
        return {"IssueCard", AnsiToUtf8(registerId), AnsiToUtf8(buildingCode), AnsiToUtf8(floorCode),
                AnsiToUtf8(roomCode), AnsiToUtf8(guestName), JournalDateTime(checkInTime),
                JournalDateTime(checkInTime2), JournalDateTime(checkOutTime), JournalDateTime(checkOutTime2),
                Flag(isCopy), std::to_string(cardNo)};
      });
}

bool TVirtualDoorlock::DoReadCard(int64_t& cardNo) {
  return files_.RunJournaled(
      [&] {
        if (files_.FailureAsked("ReadCard")) return false;
        const std::optional<TKeyValues> keys = files_.ReadCard();
        if (!keys) return false;
        const auto found = keys->find("CardNo");
        // A file may exist with no card on it, for instance after an erase that left only
        // LastCardNo.
        if (found == keys->end()) return false;
        cardNo = CardNumber(files_.CardFile(), "CardNo", found->second);
        return true;
      },
      [&]() -> std::vector<std::string> { return {"ReadCard", std::to_string(cardNo)}; });
}

bool TVirtualDoorlock::DoEraseCard() {
  return files_.RunJournaled(
      [&] {
        if (files_.FailureAsked("EraseCard")) return false;
        const std::optional<TKeyValues> keys = files_.ReadCard();
        if (!keys || !keys->contains("CardNo")) return false;
        TKeyValueList pairs;
        // After erasing card 7 the file still says LastCardNo 7, so the next issue gives 8 and no
        // number is used twice.
        if (const auto found = keys->find(std::string(LastCardNoKey)); found != keys->end()) pairs.push_back(*found);
        for (const auto& pair : *keys)
          if (pair.first != LastCardNoKey && !IsCardKey(pair.first)) pairs.push_back(pair);
        files_.WriteCard(pairs);
        return true;
      },
      [] { return std::vector<std::string>{"EraseCard"}; });
}
