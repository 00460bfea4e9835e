#include "DoorlockDesk.h"

#include <chrono>
#include <sstream>
#include <thread>

#include "TempFolder.h"
#include "platform/CodePage.h"

// The port comes from the process object, so the settings agree with the port its other users ask
// for. recordStore is inserted as given.
void WriteDeskOptions(const THostProcess& desk, const std::string& recordStore) {
  WriteFileBytes(desk.Folder() / "Option.ini",
                 "[SysOption]\r\nDoorlockPortNo=" + std::to_string(desk.Port()) +
                     "\r\n[DoorlockOption]\r\nUseNativeDoorlockDb=1\r\nSaveDoorlockRecord=1\r\nRecordStore=" +
                     recordStore + "\r\n");
}

// Field values go in unescaped, so a caller who wants & or < in a name must pass it already
// escaped.
std::string IssueRequest(const TIssue& issue) {
  return "<Request type=\"IssueCard\"><RequestID>7</RequestID><RegisterId>" + issue.RegisterId +
         "</RegisterId><BuildingCode>01</BuildingCode><FloorCode>02</FloorCode><RoomCode>" +
         issue.RoomCode + "</RoomCode><GuestName>" + issue.GuestName + "</GuestName><CheckInDate>" + issue.CheckInDate +
         "</CheckInDate><CheckInTime>" + issue.CheckInTime + "</CheckInTime><CheckOutDate>" + issue.CheckOutDate +
         "</CheckOutDate><CheckOutTime>" + issue.CheckOutTime + "</CheckOutTime><IsCopy>" + issue.IsCopy +
         "</IsCopy></Request>";
}

// The room code also forms the register id: 203 gives REG-203, which keeps requests for different
// rooms apart.
std::string IssueCardRequest(const std::string& roomCode, bool isCopy) {
  return "<Request type=\"IssueCard\"><RequestID>1</RequestID><RegisterId>REG-" + roomCode +
         "</RegisterId><BuildingCode>01</BuildingCode><FloorCode>02</FloorCode><RoomCode>" + roomCode +
         "</RoomCode><GuestName>李四</GuestName><CheckInDate>2024-05-03</CheckInDate><CheckInTime>14:30</CheckInTime>"
         "<CheckOutDate>2024-05-05</CheckOutDate><CheckOutTime>12:00</CheckOutTime><IsCopy>" +
         (isCopy ? "1" : "0") + "</IsCopy></Request>";
}

// RequestID is empty here, although the requests built above carry 7 or 1.
std::string IssuedCard(int64_t cardNo) {
  return "<DoorResponse><RequestID></RequestID><ResultCode>200</ResultCode><ResultMessage>发卡成功</ResultMessage>"
         "<CardNo>" +
         std::to_string(cardNo) + "</CardNo></DoorResponse>";
}

std::string NotIssuedCard() {
  return "<DoorResponse><RequestID></RequestID><ResultCode>500</ResultCode><ResultMessage>发卡失败</ResultMessage>"
         "<CardNo>0</CardNo></DoorResponse>";
}

// An entry counts once however often it holds the text.
std::size_t CountLinesWith(const std::vector<std::string>& logEntries, const std::string& text) {
  std::size_t count = 0;
  for (const std::string& entry : logEntries)
    if (entry.find(text) != std::string::npos) ++count;
  return count;
}

std::size_t LogOccurrences(const THostProcess& desk, const std::string& text) {
  // The raw bytes, since an entry may be half written while the program runs.
  const std::string ansiText = Utf8ToAnsi(text);
  const std::string log = desk.LogBytes();
  std::size_t found = 0;
  for (std::size_t at = log.find(ansiText); at != std::string::npos; at = log.find(ansiText, at + 1)) ++found;
  return found;
}

bool WaitForLogLines(const THostProcess& desk, const std::string& text, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (LogOccurrences(desk, text) >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::vector<std::string> EncodedLastCheckInTimes(const THostProcess& desk) {
  std::vector<std::string> times;
  std::istringstream journal(ReadFileBytes(desk.Folder() / "encoder.log"));
  for (std::string line; std::getline(journal, line);) {
    if (!line.starts_with("IssueCard\t")) continue;
    std::size_t start = 0;
    // Each pass moves start just past the next tab, so six passes lead from the operation name to
    // field 6, the first of the four times.
    for (int field = 0; field < 6 && start != std::string::npos; ++field) {
      start = line.find('\t', start);
      if (start != std::string::npos) ++start;
    }
    // A line with too few fields adds an empty string, keeping one entry per issue. If no tab
    // follows, the length is huge and substr takes the rest of the line.
    times.push_back(start == std::string::npos ? "" : line.substr(start, line.find('\t', start) - start));
  }
  return times;
}
