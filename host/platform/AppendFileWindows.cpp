// Windows: a handle opened for appending only writes each WriteFile at the file's end, whoever else
// writes it; the log stays readable by other programs of the user meanwhile. A file made here is
// the user's alone.
#include "platform/AppendFile.h"

#include <windows.h>

#include <optional>
#include <stdexcept>

#include "platform/OwnerOnlyAccessWindows.h"

namespace {

constexpr DWORD Sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool WriteWhole(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 1u << 30 ? 1u << 30 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// Cuts the file back to length after a write that did not land whole. Best effort: the append has
// failed either way. Callers serialise their appends, so nothing of anybody else's lies after it.
void CutBack(const std::string& fileName, LARGE_INTEGER length) {
  const HANDLE file = CreateFileA(fileName.c_str(), GENERIC_WRITE, Sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  if (SetFilePointerEx(file, length, nullptr, FILE_BEGIN)) SetEndOfFile(file);
  CloseHandle(file);
}

}  // namespace

bool AppendToFile(const std::string& fileName, std::string_view bytes) {
  std::optional<TOwnerOnlyAccess> access;
  try {
    access.emplace();
  } catch (const std::runtime_error&) {
    return false;  // a file that might be made for others is not made
  }
  // The access list applies only when the file is made; one already there keeps its own.
  const HANDLE file = CreateFileA(fileName.c_str(), FILE_APPEND_DATA | SYNCHRONIZE | FILE_READ_ATTRIBUTES, Sharing,
                                  access->Attributes(), OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // A device or a pipe in the file's place is no file to append to.
  LARGE_INTEGER lengthBefore{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &lengthBefore)) {
    CloseHandle(file);
    return false;
  }
  const bool written = WriteWhole(file, bytes);
  const bool closed = CloseHandle(file) != 0;
  if (!written) CutBack(fileName, lengthBefore);
  return written && closed;
}
