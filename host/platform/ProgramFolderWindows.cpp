#include "platform/ProgramFolder.h"

#include <windows.h>

#include <cstdlib>
#include <string>
#include <system_error>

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

}  // namespace

std::string ProgramFileFolder() {
  const std::wstring file = ProgramFileWide();
  return AnsiPath(file.substr(0, file.find_last_of(L"\\/") + 1));
}

// The runnable folder keeps its files beside the program; which folder a program that may not
// write there takes is decided here, and only here.
std::string ProgramFolder() { return ProgramFileFolder(); }

std::string DataFolderOf(const std::string& programFileName) {
  const char* base = std::getenv("LOCALAPPDATA");
  if (base == nullptr || base[0] == '\0') throw EDataFolderError("Cannot find the user's data folder: LOCALAPPDATA is not set");
  std::string folder = base;
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder + "\\zrd700k\\" + ProgramDataName(programFileName) + "\\";
}
