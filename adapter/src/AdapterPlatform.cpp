/*
 * Answers the adapter's system questions on Linux through the dynamic loader and std::filesystem.
 * A handle from OpenLibrary goes to FindFunction and finally to CloseLibrary, after which
 * addresses taken from it must not be called. File errors stay silent: a failed deletion reports
 * nothing, and a failed query counts as no file.
 */
#include "AdapterPlatform.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

#include "HostMarker.h"
#include "common/OwnFile.h"

std::string AdapterFilePath() { return FileHoldingAddress(reinterpret_cast<const void*>(&AdapterFilePath)); }

void* OpenLibrary(const char* path, std::string& error) {
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    // Reading dlerror also clears it, so it is called once and the pointer kept.
    const char* reason = dlerror();
    error = reason != nullptr ? reason : "unknown reason";
  }
  return library;
}

void* FindFunction(void* library, const char* name) { return dlsym(library, name); }

void CloseLibrary(void* library) { dlclose(library); }

void DeleteFile(const char* path) {
  std::error_code ignored;  // a missing file is no error
  if (*path != '\0') std::filesystem::remove(path, ignored);
}

bool FileExists(const char* path) {
  std::error_code error;
  return *path != '\0' && std::filesystem::is_regular_file(path, error);
}

bool ProgramAsksToEndOnStartupFailure() { return dlsym(RTLD_DEFAULT, ZRD700K_HOST_MARKER_NAME) != nullptr; }

void EndProgram(const std::string& message) {
  const std::string line = message + "\n";
  // Nothing of the program has run yet: end it at once, without running its exit handlers.
  [[maybe_unused]] const auto written = write(STDERR_FILENO, line.data(), line.size());
  _exit(1);
}
