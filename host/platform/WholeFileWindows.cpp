// Windows: the temporary file is held open without sharing while it is written, so that another
// writer's clean-up cannot remove it then; a temporary file that can be deleted is one nobody
// writes. The replacement is one MoveFileEx, written through to the disk.
#include "platform/WholeFile.h"

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/WholeFileTemporaries.h"
#include "platform/WindowsError.h"

namespace {


HANDLE CreateTemporaryFile(const std::string& target, std::string& temporaryName) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryName = TemporaryFileName(target, GetCurrentProcessId(), counter++);
    const HANDLE file = CreateFileA(temporaryName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  SetErrnoFromLastError();
  return INVALID_HANDLE_VALUE;
}

bool WriteWhole(HANDLE file, std::string_view content) {
  while (!content.empty()) {
    const DWORD chunk = content.size() > 1u << 30 ? 1u << 30 : static_cast<DWORD>(content.size());
    DWORD written = 0;
    if (!WriteFile(file, content.data(), chunk, &written, nullptr) || written == 0) return false;
    content.remove_prefix(written);
  }
  return true;
}

}  // namespace

void RemoveAbandonedTemporaryFiles(const std::string& target) {
  // A file still being written is open without sharing: deleting it fails, and it stays.
  ForEachTemporaryFile(target, [](const std::string& path) { DeleteFileA(path.c_str()); });
}

bool ReplaceFileWhole(const std::string& target, std::string_view content) {
  RemoveAbandonedTemporaryFiles(target);
  std::string temporaryName;
  const HANDLE file = CreateTemporaryFile(target, temporaryName);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool written = WriteWhole(file, content) && FlushFileBuffers(file);
  const DWORD writeError = GetLastError();
  CloseHandle(file);
  if (!written) {
    DeleteFileA(temporaryName.c_str());
    errno = ErrnoOfWindowsError(writeError);
    return false;
  }
  if (!MoveFileExA(temporaryName.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    SetErrnoFromLastError();
    const int error = errno;
    DeleteFileA(temporaryName.c_str());
    errno = error;
    return false;
  }
  return true;
}
