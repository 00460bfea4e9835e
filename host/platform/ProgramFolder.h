#pragma once
// The folder where the program keeps its files: the settings, the log, the record store, the card
// photo and the virtual devices' files. One function decides it; nothing else knows which it is.
#include <string>

// The folder with its trailing "/". Beside the program file; in a build for installing
// (ZRD_USER_DATA_FOLDER), the user's data folder for this program (UserDataFolder with the
// program's name, see ProgramDataName), prepared by PrepareDataFolder from the program's own folder
// and made the current directory, where the card photo is written. Throws std::system_error when
// the folder cannot be found or made.
std::string ProgramFolder();

// The folder of the running program file, with its trailing "/".
std::string ProgramFileFolder();

// The name of a program's data folder: its file name without the "ZRD700K" prefix, in lower case
// ("ZRD700KPolice" gives "police").
std::string ProgramDataName(const std::string& programFileName);

// Makes dataFolder (its own two last levels only for its user) when it is missing, and copies into
// it each of the seed files of seedFolder that it lacks: the empty Client.mdb, the sample card.txt
// and document.txt, and member.txt when seedFolder has one. Never replaces a file that is there.
// Both folders end with "/". Throws std::system_error when the folder cannot be made or a seed file
// not copied.
void PrepareDataFolder(const std::string& dataFolder, const std::string& seedFolder);
