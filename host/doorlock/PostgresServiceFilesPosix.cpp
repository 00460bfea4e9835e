/*
 * Builds the candidate paths from environment variables and a fixed fallback folder, without
 * checking that a file exists at either.
 */
#include "doorlock/PostgresServiceFiles.h"

#include <cstdlib>

// Debian's libpq: ~/.pg_service.conf, and pg_service.conf in PGSYSCONFDIR or /etc/postgresql-common.
std::vector<std::filesystem::path> PostgresServiceFiles() {
  std::vector<std::filesystem::path> files;
  // PGSERVICEFILE replaces the home file; with neither it nor HOME set, the list holds the
  // system's path alone.
  if (const char* file = std::getenv("PGSERVICEFILE")) {
    files.emplace_back(file);
  } else if (const char* home = std::getenv("HOME")) {
    files.emplace_back(std::filesystem::path(home) / ".pg_service.conf");
  }
  const char* systemFolder = std::getenv("PGSYSCONFDIR");
  files.push_back(std::filesystem::path(systemFolder != nullptr ? systemFolder : "/etc/postgresql-common") /
                  "pg_service.conf");
  return files;
}
