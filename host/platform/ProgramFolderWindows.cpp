#include "platform/ProgramFolder.h"

#include <windows.h>

#include <string>
#include <system_error>

#include "common/UserDataFolder.h"

namespace {

// A wide path in the system's ANSI code page, which the narrow file functions read it in. A name
// the code page cannot write is refused: a path with "?" in it would name another file or none.
std::string AnsiPath(const std::wstring& path) {
  if (path.empty()) return {};
  BOOL lost = FALSE;
  const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.data(), static_cast<int>(path.size()),
                                       nullptr, 0, nullptr, &lost);
  std::string ansi(static_cast<std::size_t>(size), '\0');
  if (size > 0)
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.data(), static_cast<int>(path.size()), ansi.data(), size,
                        nullptr, &lost);
  if (size <= 0 || lost)
    throw EDataFolderError("The folder's name holds characters the system's code page cannot write; "
                           "move the program to a folder with another name");
  return ansi;
}

std::wstring ProgramFileWide() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0)
      throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "Cannot find the program's folder");
    // A name that fills the buffer may have been cut: try again with a larger one.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// Whether this user may make files in the folder: a file made there and removed at once.
bool CanWriteIn(const std::string& folder) {
  char probe[MAX_PATH];
  if (GetTempFileNameA(folder.c_str(), "zrd", 0, probe) == 0) return false;
  DeleteFileA(probe);
  return true;
}

// The copy is written whole under a second name and then moved to the target's name, which fails
// when a file is there: neither a crash nor a second program starting at the same moment leaves
// half a file or replaces one.
void CopyIfMissing(const std::string& seed, const std::string& target) {
  if (GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES) return;
  const DWORD seedAttributes = GetFileAttributesA(seed.c_str());
  if (seedAttributes == INVALID_FILE_ATTRIBUTES || (seedAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return;
  const std::string staged = target + ".seed";
  if (!CopyFileA(seed.c_str(), staged.c_str(), FALSE))
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "Cannot write " + staged);
  const DWORD moved = MoveFileExA(staged.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) ? 0 : GetLastError();
  DeleteFileA(staged.c_str());
  if (moved != 0 && moved != ERROR_ALREADY_EXISTS && moved != ERROR_FILE_EXISTS)
    throw std::system_error(static_cast<int>(moved), std::system_category(), "Cannot make " + target);
}

void MakeFolder(const std::string& folder) {
  if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                            "Cannot make the folder " + folder);
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    throw EDataFolderError("The data folder " + folder + " is not a folder");
}

constexpr const char* SeedFiles[] = {"Client.mdb", "card.txt", "document.txt", "member.txt"};

}  // namespace

std::string ProgramFileFolder() {
  const std::wstring file = ProgramFileWide();
  return AnsiPath(file.substr(0, file.find_last_of(L"\\/") + 1));
}

void PrepareDataFolder(const std::string& dataFolder, const std::string& seedFolder) {
  // dataFolder ends with "\zrd700k\<program>\": the levels above are the user's own.
  const std::string folder = dataFolder.substr(0, dataFolder.size() - 1);
  MakeFolder(folder.substr(0, folder.find_last_of('\\')));
  MakeFolder(folder);
  if (!CanWriteIn(dataFolder))
    throw EDataFolderError("Cannot write in the data folder " + dataFolder);
  for (const char* name : SeedFiles) CopyIfMissing(seedFolder + name, dataFolder + name);
}

// The runnable folder keeps its files beside the program; a program in a folder this user may not
// write (under Program Files) keeps them in the user's data folder for the program, made on the
// first start and filled with what it lacks from the program's folder, and works in it (the card
// photo is written to the current folder). An installed program always does: its folder belongs to
// the installer, which replaces and removes what is in it, and an administrator's program could
// write there.
std::string ProgramFolder() {
  const std::wstring programFile = ProgramFileWide();
  const std::size_t nameStart = programFile.find_last_of(L"\\/") + 1;
  const std::string folder = AnsiPath(programFile.substr(0, nameStart));
#ifndef ZRD_USER_DATA_FOLDER
  if (CanWriteIn(folder)) return folder;
#endif
  const std::wstring name = programFile.substr(nameStart, programFile.rfind(L'.') - nameStart);
  const std::string dataFolder = DataFolderOf(AnsiPath(name));
  PrepareDataFolder(dataFolder, folder);
  if (!SetCurrentDirectoryA(dataFolder.c_str()))
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                            "Cannot enter the folder " + dataFolder);
  return dataFolder;
}

std::string DataFolderOf(const std::string& programFileName) {
  const std::string dataFolder = UserDataFolder(ProgramDataName(programFileName));
  if (dataFolder.empty())
    throw EDataFolderError("Cannot find the user's data folder: LOCALAPPDATA is not set or not an absolute path");
  return dataFolder;
}
