#pragma once
// Where the engine library lies: its behaviour files sit beside it.
#include <filesystem>

// The folder of the file libVexlo.so was loaded from.
std::filesystem::path EngineFolder();
