#pragma once
// Where the engine library lies: its behaviour files sit beside it.
#include <filesystem>

// The folder of the file libVexlo.so was loaded from; in a build for installing
// (ZRD_USER_DATA_FOLDER), the police program's data folder (common/UserDataFolder.h).
std::filesystem::path EngineFolder();
