#include "member/VirtualMemberUnit.h"

#include <array>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/CodePage.h"
#include "platform/KeyValueFile.h"

namespace {

// The card's keys in the order a written card lists them; any other key follows them.
constexpr std::array<std::string_view, 6> CardKeys = {"CardNo",    "Password", "ExpireDate",
                                                      "GuestName", "Score",    "Channel"};

std::string Flag(bool value) { return value ? "1" : "0"; }

std::string CardText(const TKeyValues& card, const std::string& key) {
  const auto found = card.find(key);
  return found == card.end() ? std::string() : Utf8ToAnsi(std::string_view(found->second));
}

}  // namespace

TVirtualMember::TVirtualMember(const std::string& folder, std::function<void()> showOptionsDialog)
    : cardFile_(std::filesystem::path(folder) / "member.txt"),
      failFile_(std::filesystem::path(folder) / "member-fail.txt"),
      journalFile_(std::filesystem::path(folder) / "member.log"),
      showOptionsDialog_(std::move(showOptionsDialog)) {}

void TVirtualMember::DoShowOptions() {
  Journal({"ShowOptions"});
  if (showOptionsDialog_) showOptionsDialog_();
}

void TVirtualMember::DoOpenPort() { Journal({"OpenPort"}); }

void TVirtualMember::DoClosePort() { Journal({"ClosePort"}); }

void TVirtualMember::DoBeep() { Journal({"Beep"}); }

bool TVirtualMember::DoWriteCard(const std::string& cardNo, const std::string& value2,
                                 const std::string& value3, const std::string& value4, int32_t channel) {
  bool written = false;
  const auto journal = [&] {
    Journal({"WriteCard", AnsiToUtf8(cardNo), AnsiToUtf8(value2), AnsiToUtf8(value3), AnsiToUtf8(value4),
             std::to_string(channel), Flag(written)});
  };
  // A call that raises an error is journaled too, as failed.
  try {
    if (!FailureAsked("WriteCard")) {
      WriteCardFile(cardNo, channel);
      written = true;
    }
  } catch (...) {
    journal();
    throw;
  }
  journal();
  return written;
}

bool TVirtualMember::DoReadCard(bool requestFlag, std::string& cardNo, std::string& password,
                                std::string& expireDate, std::string& guestName, std::string& score,
                                int32_t channel) {
  bool read = false;
  const auto journal = [&] {
    Journal({"ReadCard", Flag(requestFlag), AnsiToUtf8(cardNo), AnsiToUtf8(password), AnsiToUtf8(expireDate),
             AnsiToUtf8(guestName), AnsiToUtf8(score), std::to_string(channel), Flag(read)});
  };
  try {
    const bool cardPresent = ReadCardFile(cardNo, password, expireDate, guestName, score);
    read = cardPresent && !FailureAsked("ReadCard");
  } catch (...) {
    journal();
    throw;
  }
  journal();
  return read;
}

bool TVirtualMember::FailureAsked(const std::string& operation) const {
  for (const std::string& line : ReadLineListFile(failFile_.string()))
    if (line == operation) return true;
  return false;
}

void TVirtualMember::WriteCardFile(const std::string& cardNo, int32_t channel) const {
  const std::string fileName = cardFile_.string();
  std::optional<TKeyValues> card = ReadKeyValueFile(fileName);
  std::error_code ignored;
  // A file that counts as missing but is there was never read: replacing it would lose it.
  if (!card && std::filesystem::exists(cardFile_, ignored))
    throw EKeyValueFileError(fileName + " is not a card file; it is left as it is");
  TKeyValues keys = card.value_or(TKeyValues{});
  keys["CardNo"] = AnsiToUtf8(cardNo);
  keys["Channel"] = std::to_string(channel);

  TKeyValueList pairs;
  for (const std::string_view key : CardKeys)
    if (const auto found = keys.find(std::string(key)); found != keys.end()) {
      pairs.emplace_back(*found);
      keys.erase(found);
    }
  pairs.insert(pairs.end(), keys.begin(), keys.end());
  WriteKeyValueFile(fileName, pairs);
}

bool TVirtualMember::ReadCardFile(std::string& cardNo, std::string& password, std::string& expireDate,
                                  std::string& guestName, std::string& score) const {
  const std::optional<TKeyValues> card = ReadKeyValueFile(cardFile_.string());
  if (!card) return false;
  cardNo = CardText(*card, "CardNo");
  password = CardText(*card, "Password");
  expireDate = CardText(*card, "ExpireDate");
  guestName = CardText(*card, "GuestName");
  score = CardText(*card, "Score");
  return true;
}

void TVirtualMember::Journal(const std::vector<std::string>& fields) const {
  // The journal is a record for people; a call does not fail because it could not be kept.
  AppendJournalLine(journalFile_.string(), fields);
}
