#pragma once
// The folder of the running program file, where its settings and log file live.
#include <string>

// The folder with its trailing "/". Throws std::system_error when it cannot be found.
std::string ProgramFolder();
