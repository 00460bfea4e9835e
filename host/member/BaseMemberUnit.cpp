/*
 * Runs a driver's card operations through the base device's CardCall, which is also given the
 * caller's stillWanted check; a call that comes back without a result counts as failed.
 */
#include "member/BaseMemberUnit.h"

bool TBaseMember::WriteCard(const std::string& cardNo, const std::string& value2,
                            const std::string& value3, const std::string& value4, int32_t channel,
                            const TStillWanted& stillWanted) {
  // A card call that could not take the device within its limit fails.
  return CardCall(stillWanted, NoDeadline, false, [&] {
    return DoWriteCard(cardNo, value2, value3, value4, channel);
  }).value_or(false);
}

bool TBaseMember::ReadCard(bool requestFlag, std::string& cardNo, std::string& password,
                           std::string& expireDate, std::string& guestName, std::string& score,
                           int32_t channel, const TStillWanted& stillWanted) {
  // Emptied before CardCall, so a read that never reaches the driver cannot leave a caller with
  // the texts of an earlier card.
  for (std::string* outValue : {&cardNo, &password, &expireDate, &guestName, &score}) outValue->clear();
  return CardCall(stillWanted, NoDeadline, true, [&] {
    return DoReadCard(requestFlag, cardNo, password, expireDate, guestName, score, channel);
  }).value_or(false);
}
