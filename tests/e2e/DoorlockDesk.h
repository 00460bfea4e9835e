#pragma once
// A front desk as the record store's end-to-end tests play it: ZRD700KDoorlock with the store
// settings on, issue requests for rooms of building 01, floor 02, and what its log says.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "HostProcess.h"

// Option.ini: the door lock port, both store settings on, and the RecordStore setting.
void WriteDeskOptions(const THostProcess& desk, const std::string& recordStore);

// An issue request for room 01 02 <RoomCode>, the rest as given.
struct TIssue {
  std::string RoomCode = "03";
  std::string GuestName = "张三";
  std::string IsCopy = "0";
  std::string CheckInDate = "2024-05-03";
  std::string CheckInTime = "14:30";
  std::string CheckOutDate = "2024-05-05";
  std::string CheckOutTime = "12:00";
  std::string RegisterId = "R-1";
};
std::string IssueRequest(const TIssue& issue);

// An issue request for room 01 02 <roomCode>, checking in 2024-05-03 14:30 for two nights.
std::string IssueCardRequest(const std::string& roomCode, bool isCopy);
// The reply to a card issued with the virtual encoder's card number.
std::string IssuedCard(int64_t cardNo);
// The reply to an issue the desk refused without calling the encoder.
std::string NotIssuedCard();

// The log entries (UTF-8) that hold text.
std::size_t CountLinesWith(const std::vector<std::string>& logEntries, const std::string& text);
// How many times text (UTF-8) stands in the desk's log now.
std::size_t LogOccurrences(const THostProcess& desk, const std::string& text);
// Polls the desk's log until text (UTF-8) occurs count times; false when that does not happen in 30 s.
bool WaitForLogLines(const THostProcess& desk, const std::string& text, std::size_t count);

// The last check-in time of every card the desk's virtual encoder wrote, in order: the seventh
// field of each IssueCard line of its journal.
std::vector<std::string> EncodedLastCheckInTimes(const THostProcess& desk);
