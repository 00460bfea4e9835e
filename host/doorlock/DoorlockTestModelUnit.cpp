/*
 * Backs the door lock test dialog: the constructor prepares a default stay as texts, and WriteCard
 * turns the dialog's UTF-8 card into an issue for IssueRoomCard, handing it the device and the
 * store.
 */
#include "doorlock/DoorlockTestModelUnit.h"

#include <utility>

#include "doorlock/RoomCardIssueUnit.h"
#include "platform/CodePage.h"

namespace {

std::string DialogDateTime(double dateTime) {
  return AnsiToUtf8(FormatDateTime("yyyy-mm-dd hh:nn:ss", DecodeOleDateTime(dateTime)));
}

}  // namespace

TDoorlockTestDeviceModel::TDoorlockTestDeviceModel(TBaseDoorlock& device, TDoorlockRecordManager& store,
                                                   const TSysOption& sysOption, TClock clock)
    : device_(device), store_(store), sysOption_(sysOption), clock_(std::move(clock)) {
  // Now is taken once for both times.
  const double now = EncodeOleDateTime(clock_());
  // The stay runs from an hour ago to two days ahead (2 * 1440 minutes): at 10:00 on the 1st, the
  // texts give 09:00 on the 1st and 10:00 on the 3rd.
  initialCheckIn_ = DialogDateTime(IncMinutes(now, -60));
  initialCheckOut_ = DialogDateTime(IncMinutes(now, 2 * 1440));
}

int64_t TDoorlockTestDeviceModel::ReadCard() {
  int64_t cardNo = 0;
  device_.ReadCard(cardNo);
  return cardNo;
}

void TDoorlockTestDeviceModel::WriteCard(const TDoorlockTestCard& card) {
  TRoomCardIssue issue;
  issue.BuildingCode = Utf8ToAnsi(card.BuildingCode);
  issue.FloorCode = Utf8ToAnsi(card.FloorCode);
  issue.RoomCode = Utf8ToAnsi(card.RoomCode);
  issue.CheckInTime = StrToDateTime(Utf8ToAnsi(card.CheckIn), clock_());
  issue.CheckOutTime = StrToDateTime(Utf8ToAnsi(card.CheckOut), clock_());
  issue.IsCopy = card.IsCopy;
  issue.GuestName = "Test";
  int64_t cardNo = 0;
  IssueRoomCard(issue, &device_, store_, sysOption_, clock_, cardNo);
}
