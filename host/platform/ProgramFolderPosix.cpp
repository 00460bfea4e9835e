#include "platform/ProgramFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "common/OwnFile.h"
#include "common/UserDataFolder.h"
#include "common/WholeFileRead.h"
#include "platform/WholeFile.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* SeedFiles[] = {"Client.mdb", "card.txt", "document.txt", "member.txt"};

std::string ProgramFile() {
  std::string path = ProgramFilePath();
  if (path.empty()) throw std::system_error(ENOENT, std::generic_category(), "Cannot find the program's folder");
  return path;
}

// A folder the user alone may enter: the data folder holds guests' card data.
void MakePrivateFolder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw std::system_error(errno, std::generic_category(), "Cannot make the folder " + folder.string());
}

// The program trusts what it finds in its folder (Option.ini, the record store): like ssh with a
// key file, it refuses a folder that another user owns or may write, and says how to mend it.
void CheckOwnFolder(const fs::path& folder) {
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0)
    throw std::system_error(errno, std::generic_category(), "Cannot use the folder " + folder.string());
  if (!S_ISDIR(status.st_mode)) throw EDataFolderError("The data folder " + folder.string() + " is not a folder");
  if (status.st_uid != ::geteuid())
    throw EDataFolderError("The data folder " + folder.string() + " belongs to another user (uid " +
                           std::to_string(status.st_uid) + "); remove it or give it to this user");
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    throw EDataFolderError("The data folder " + folder.string() +
                           " may be written by other users; make it private: chmod 700 " + folder.string());
  if (::access(folder.c_str(), W_OK) != 0)
    throw std::system_error(errno, std::generic_category(), "Cannot write in the data folder " + folder.string());
}

// The copy is written whole under a second name and then linked to the target's name, which fails
// when a file is there: neither a crash nor a second program starting at the same moment leaves
// half a file or replaces one.
void CopyIfMissing(const fs::path& seed, const fs::path& target) {
  std::error_code ignored;
  if (fs::exists(fs::symlink_status(target, ignored)) || !fs::is_regular_file(seed, ignored)) return;
  std::string content;
  if (!ReadWholeFile(seed, content)) throw std::system_error(errno, std::generic_category(), "Cannot read " + seed.string());
  const std::string staged = target.string() + ".seed";
  if (!ReplaceFileWhole(staged, content))
    throw std::system_error(errno, std::generic_category(), "Cannot write " + staged);
  const int linked = ::link(staged.c_str(), target.c_str()) == 0 ? 0 : errno;
  ::unlink(staged.c_str());
  if (linked != 0 && linked != EEXIST)
    throw std::system_error(linked, std::generic_category(), "Cannot make " + target.string());
}

}  // namespace

std::string ProgramFileFolder() {
  const std::string path = ProgramFile();
  return path.substr(0, path.rfind('/') + 1);
}

void PrepareDataFolder(const std::string& dataFolder, const std::string& seedFolder) {
  // The last two levels (zrd700k/<program>) are the program's own; the levels above are the
  // user's, made as any program makes them.
  const fs::path folder = fs::path(dataFolder).parent_path();
  std::error_code error;
  fs::create_directories(folder.parent_path().parent_path(), error);
  if (error) throw std::system_error(error, "Cannot make the folder " + folder.parent_path().parent_path().string());
  MakePrivateFolder(folder.parent_path());
  MakePrivateFolder(folder);
  CheckOwnFolder(folder.parent_path());
  CheckOwnFolder(folder);
  for (const char* name : SeedFiles) CopyIfMissing(fs::path(seedFolder) / name, folder / name);
}

std::string DataFolderOf(const std::string& programFileName) {
  const std::string dataFolder = UserDataFolder(ProgramDataName(programFileName));
  if (dataFolder.empty())
    throw EDataFolderError("Cannot find the user's data folder: HOME is not set or not an absolute path");
  return dataFolder;
}

std::string ProgramFolder() {
#ifdef ZRD_USER_DATA_FOLDER
  const std::string programFile = ProgramFile();
  const std::string dataFolder = DataFolderOf(programFile.substr(programFile.rfind('/') + 1));
  PrepareDataFolder(dataFolder, ProgramFileFolder());
  if (::chdir(dataFolder.c_str()) != 0)
    throw std::system_error(errno, std::generic_category(), "Cannot enter the folder " + dataFolder);
  return dataFolder;
#else
  return ProgramFileFolder();
#endif
}
