#include "AdapterPlatform.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

#include "HostMarker.h"

std::string AdapterFilePath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&AdapterFilePath), &info) == 0 || info.dli_fname == nullptr)
    return {};
  const std::filesystem::path file(info.dli_fname);
  if (file.is_absolute()) return file.string();
  // A library opened by a relative path is named relative to the directory current when it was opened,
  // which is still current while its constructor runs.
  std::error_code error;
  const auto absolute = std::filesystem::absolute(file, error);
  return error ? std::string() : absolute.lexically_normal().string();
}

std::string ProgramFilePath() {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : program.string();
}

void* OpenLibrary(const char* path, std::string& error) {
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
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
