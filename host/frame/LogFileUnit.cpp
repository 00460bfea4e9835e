#include "frame/LogFileUnit.h"

#include "platform/AppendFile.h"

TLogFile::TLogFile(std::string fileName, TClock clock)
    : fileName_(std::move(fileName)), clock_(std::move(clock)) {}

void TLogFile::WriteLog(std::string_view message) noexcept {
  try {
    const std::lock_guard<std::mutex> hold(lock_);
    std::string entry = FormatDateTime("yyyy-mm-dd hh:nn:ss ", clock_());
    entry.append(message);
    entry.append("\r\n");
    // A failed append loses the entry; nothing is reported.
    AppendToFile(fileName_, entry);
  } catch (...) {
    // The log never fails towards its caller: the entry is lost.
  }
}
