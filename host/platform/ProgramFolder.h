#pragma once
// The folder where the program keeps its files: the settings, the log, the record store, the card
// photo and the virtual devices' files. One function decides it; nothing else knows which it is.
#include <stdexcept>
#include <string>

// A data folder the program cannot find or may not trust.
class EDataFolderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The folder with its trailing "/" ("\\" on Windows). Beside the program file; in a build for installing
// (ZRD_USER_DATA_FOLDER), the user's data folder for this program (UserDataFolder with the
// program's name, see ProgramDataName), prepared by PrepareDataFolder from the program's own folder
// and made the current directory, where the card photo is written. On Windows a runnable folder's
// program keeps them beside itself when this user may write there, else in the data folder of
// DataFolderOf, prepared and entered the same way. Throws EDataFolderError or std::system_error
// when the folder cannot be found, made, written or trusted.
std::string ProgramFolder();

// The data folder of a program file's name, with its trailing separator: UserDataFolder of its
// ProgramDataName (Windows: %LOCALAPPDATA%\\zrd700k\\<ProgramDataName>\\). Throws EDataFolderError
// when HOME (or XDG_DATA_HOME), or LOCALAPPDATA, gives no absolute path.
std::string DataFolderOf(const std::string& programFileName);

// The folder of the running program file, with its trailing separator. On Windows in the system's
// ANSI code page, as the narrow file functions take it; throws EDataFolderError when the code page
// cannot write the folder's name.
std::string ProgramFileFolder();

// The name of a program's data folder: its file name without the "ZRD700K" prefix, in lower case
// ("ZRD700KPolice" gives "police").
std::string ProgramDataName(const std::string& programFileName);

// Makes dataFolder (its own two last levels only for its user) when it is missing, and copies into
// it each of the seed files of seedFolder that it lacks: the empty Client.mdb, the sample card.txt
// and document.txt, and member.txt when seedFolder has one. Never replaces a file that is there.
// Both folders end with the separator. Throws std::system_error when the folder cannot be made or
// a seed file not copied, and EDataFolderError when it cannot be written or (Linux) either of its
// two last levels is not a folder of this user's or others may write it.
void PrepareDataFolder(const std::string& dataFolder, const std::string& seedFolder);
