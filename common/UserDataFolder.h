#pragma once
// Where an installed program keeps the files that a runnable folder keeps beside the program: one
// folder per user and program. Linux: $XDG_DATA_HOME/zrd700k/<program>/, or
// $HOME/.local/share/zrd700k/<program>/ when XDG_DATA_HOME is unset, empty or not an absolute
// path (as the XDG base directory rules say). Windows: %LOCALAPPDATA%\zrd700k\<program>\, the
// user's own folder that stays on this computer, in the system's ANSI code page as the narrow file
// functions take it. Header only: the host, the adapter and the engine of an installed build each
// carry it.
#include <cstdlib>
#include <string>
#include <string_view>

// The program whose data folder holds the virtual reader's files and the scan images: the engine
// and the adapter are shared by every program, the reader belongs to the police program.
inline constexpr std::string_view VirtualReaderProgram = "police";

// The variable whose absolute path the folder needs, for messages.
#ifdef _WIN32
inline constexpr std::string_view UserDataFolderVariable = "LOCALAPPDATA";
#else
inline constexpr std::string_view UserDataFolderVariable = "HOME";
#endif

// The folder with its trailing separator; empty when no variable gives an absolute path.
inline std::string UserDataFolder(std::string_view program) {
#ifdef _WIN32
  // An absolute path begins with a drive ("C:\\") or a share ("\\\\server").
  const char* local = std::getenv("LOCALAPPDATA");
  const std::string_view base = local == nullptr ? std::string_view() : std::string_view(local);
  const bool absolute = (base.size() >= 3 && base[1] == ':' && (base[2] == '\\' || base[2] == '/')) ||
                        base.starts_with("\\\\");
  if (!absolute) return {};
  std::string folder(base);
  while (folder.size() > 2 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder + "\\zrd700k\\" + std::string(program) + "\\";
#else
  std::string base;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
    base = data;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = std::string(home) + "/.local/share";
  } else {
    return {};
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/zrd700k/" + std::string(program) + "/";
#endif
}
