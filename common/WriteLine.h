#pragma once
// Where a part of the program writes its lines (the log, the main window's memo, a test's list).
#include <functional>
#include <string>

using TWriteLine = std::function<void(const std::string& line)>;
