/*
 * Asks the system for file paths: the /proc link for the program, the dynamic linker for an
 * address. Failures come back as an empty string, not as an exception from the filesystem calls.
 */
#include "common/OwnFile.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

std::string ProgramFilePath() {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : program.string();
}

std::string FileHoldingAddress(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
  const std::filesystem::path file(info.dli_fname);
  if (file.is_absolute()) return file.string();
  std::error_code error;
  // Resolved against the directory current at this call.
  const auto absolute = std::filesystem::absolute(file, error);
  return error ? std::string() : absolute.lexically_normal().string();
}
