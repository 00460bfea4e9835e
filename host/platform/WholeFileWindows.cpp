// Windows: the temporary file is held open without sharing while it is written, so that another
// writer's clean-up cannot remove it then; a temporary file that can be deleted is one nobody
// writes. The replacement is one MoveFileEx, written through to the disk. The temporary file is
// made with the access list the replacement must have, since the rename keeps it: the user's
// alone for a new file or one that was the user's alone, else the target's own where the target
// has a list of its own (protected), else the folder's, as the target took it.
#include "platform/WholeFile.h"

#include <windows.h>
#include <aclapi.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "platform/OwnerOnlyAccessWindows.h"
#include "platform/WholeFileTemporaries.h"
#include "platform/WindowsError.h"

namespace {

struct TLocalFree {
  void operator()(void* memory) const { LocalFree(memory); }
};
using TOwnedDescriptor = std::unique_ptr<void, TLocalFree>;

// The security attributes for the replacement of target, as above. Throws std::runtime_error
// when a new file's owner-only list cannot be made.
class TReplacementAccess {
 public:
  explicit TReplacementAccess(const std::string& target) {
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // A list that cannot be read is not handed on: the user's alone is the safe one then.
    if (GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES || NotOwnerOnlyAccess(target).empty() ||
        GetNamedSecurityInfoA(target.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &list,
                              nullptr, &descriptor) != ERROR_SUCCESS) {
      ownerOnly_.emplace();
      return;
    }
    kept_.reset(descriptor);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (GetSecurityDescriptorControl(descriptor, &control, &revision) && (control & SE_DACL_PROTECTED) != 0)
      keptAttributes_ = SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
  }

  // Null where the file takes its folder's list.
  SECURITY_ATTRIBUTES* Attributes() {
    if (ownerOnly_) return ownerOnly_->Attributes();
    return keptAttributes_ ? &*keptAttributes_ : nullptr;
  }

 private:
  std::optional<TOwnerOnlyAccess> ownerOnly_;
  TOwnedDescriptor kept_;
  std::optional<SECURITY_ATTRIBUTES> keptAttributes_;
};

HANDLE CreateTemporaryFile(const std::string& target, std::string& temporaryName, SECURITY_ATTRIBUTES* access) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryName = TemporaryFileName(target, GetCurrentProcessId(), counter++);
    const HANDLE file = CreateFileA(temporaryName.c_str(), GENERIC_WRITE, 0, access, CREATE_NEW,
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
  std::optional<TReplacementAccess> access;
  try {
    access.emplace(target);
  } catch (const std::runtime_error&) {
    errno = EACCES;  // a file that might be made for others is not made
    return false;
  }
  std::string temporaryName;
  const HANDLE file = CreateTemporaryFile(target, temporaryName, access->Attributes());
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
