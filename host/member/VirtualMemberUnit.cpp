/*
 * Serves member-card writes and reads from a card kept as key-value text. Both operations hand
 * RunJournaled two lambdas, one doing the work and one listing the journal's fields. A write
 * merges its arguments into the keys already on the card and puts the whole card back; a read
 * looks the keys up afresh. Callers' texts are ANSI while card and journal are UTF-8, so texts are
 * converted on the way in and out.
 */
#include "member/VirtualMemberUnit.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/CodePage.h"

namespace {

// The card's keys in the order a written card lists them; any other key follows them.
constexpr std::array<std::string_view, 6> CardKeys = {"CardNo",    "Password", "ExpireDate",
                                                      "GuestName", "Score",    "Channel"};

// A key the card lacks reads as an empty text, not as a failure.
std::string CardText(const TKeyValues& card, const std::string& key) {
  const auto found = card.find(key);
  return found == card.end() ? std::string() : Utf8ToAnsi(std::string_view(found->second));
}

}  // namespace

TVirtualMember::TVirtualMember(const std::string& folder, TVirtualDeviceOptions showOptionsDialog)
    : TVirtualDevice(folder, "member", std::move(showOptionsDialog)) {}

bool TVirtualMember::DoWriteCard(const std::string& cardNo, const std::string& value2,
                                 const std::string& value3, const std::string& value4, int32_t channel) {
  return files_.RunJournaled(
      [&] {
        // Asked before the card is touched, so a write made to fail changes nothing on it.
        if (files_.FailureAsked("WriteCard")) return false;
        TKeyValues keys = files_.ReadCardForWriting();
        keys["CardNo"] = AnsiToUtf8(cardNo);
        // Value2 to Value4 are the password, the expiry date and the guest name, as on a PC/SC
        // card: an empty one keeps what the card holds.
        for (const auto& [key, value] : {std::pair{"Password", &value2}, std::pair{"ExpireDate", &value3},
                                         std::pair{"GuestName", &value4}})
          if (!value->empty()) keys[key] = AnsiToUtf8(*value);
        keys["Channel"] = std::to_string(channel);
        TKeyValueList pairs;
        // Moves the known keys out of the map in their fixed order; what stays behind is appended
        // after them. A card with Note and Score, written with an empty password, lists CardNo,
        // Score, Channel, then Note.
        for (const std::string_view key : CardKeys)
          if (const auto found = keys.find(std::string(key)); found != keys.end()) {
            // Copied before the erase, which ends the iterator's validity.
            pairs.emplace_back(*found);
            keys.erase(found);
          }
        pairs.insert(pairs.end(), keys.begin(), keys.end());
        files_.WriteCard(pairs);
        return true;
      },
      [&]() -> std::vector<std::string> {
        return {"WriteCard", AnsiToUtf8(cardNo), AnsiToUtf8(value2), AnsiToUtf8(value3), AnsiToUtf8(value4),
                std::to_string(channel)};
      });
}

bool TVirtualMember::DoReadCard(bool requestFlag, std::string& cardNo, std::string& password,
                                std::string& expireDate, std::string& guestName, std::string& score,
                                int32_t channel) {
  return files_.RunJournaled(
      [&] {
        const std::optional<TKeyValues> card = files_.ReadCard();
        // With no card the caller's texts stay as they came in.
        if (!card) return false;
        cardNo = CardText(*card, "CardNo");
        password = CardText(*card, "Password");
        expireDate = CardText(*card, "ExpireDate");
        guestName = CardText(*card, "GuestName");
        score = CardText(*card, "Score");
        return !files_.FailureAsked("ReadCard");
      },
      [&]() -> std::vector<std::string> {
        return {"ReadCard",           Flag(requestFlag),     AnsiToUtf8(cardNo), AnsiToUtf8(password),
                AnsiToUtf8(expireDate), AnsiToUtf8(guestName), AnsiToUtf8(score),  std::to_string(channel)};
      });
}
