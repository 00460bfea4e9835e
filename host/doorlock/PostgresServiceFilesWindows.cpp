#include "doorlock/PostgresServiceFiles.h"

#include <shlobj.h>
#include <windows.h>

#include <cstdlib>

// libpq on Windows: .pg_service.conf in the user's application data folder's postgresql folder,
// and pg_service.conf in PGSYSCONFDIR or the folder the build gave libpq (ZRD_LIBPQ_SYSCONFDIR).
std::vector<std::filesystem::path> PostgresServiceFiles() {
  std::vector<std::filesystem::path> files;
  wchar_t appData[MAX_PATH] = {};
  if (const char* file = std::getenv("PGSERVICEFILE")) {
    files.emplace_back(file);
  } else if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData) == S_OK) {
    files.push_back(std::filesystem::path(appData) / "postgresql" / ".pg_service.conf");
  }
  const char* systemFolder = std::getenv("PGSYSCONFDIR");
  files.push_back(std::filesystem::path(systemFolder != nullptr ? systemFolder : ZRD_LIBPQ_SYSCONFDIR) /
                  "pg_service.conf");
  return files;
}
