/*
 * Tells which file a path leads to and whether it is private to the process's user, with one
 * implementation for Windows and one for POSIX systems. Identity follows links, so two paths to
 * one file compare equal, while the privacy checks examine the link itself and reject it. Creation
 * refuses a name that is already taken. Windows relies on access lists instead of modes, so
 * narrowing does nothing there.
 */
#include "platform/FileIdentity.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>

#include "platform/OwnerOnlyAccessWindows.h"

// Windows: the volume's serial number and the file's index. There is no mode: a file of our own
// is one whose access list grants the process's user alone (see OwnerOnlyAccessWindows.h).
std::optional<TFileIdentity> FileIdentityOf(const std::string& path) {
  // Access 0 asks for metadata only, and backup semantics are needed for a directory to be opened
  // as well.
  const HANDLE file = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = ::GetFileInformationByHandle(file, &information) != 0;
  ::CloseHandle(file);
  if (!known) return std::nullopt;
  // The index comes in two 32-bit halves: high 1 and low 2 give 0x100000002.
  return TFileIdentity{information.dwVolumeSerialNumber,
                       (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

std::string NotOwnerOnlyFile(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return {};
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return path + " is a link";
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return path + " is no regular file";
  return NotOwnerOnlyAccess(path);
}

bool NarrowOwnFileToOwner(const std::string&) { return false; }

bool MakeOwnerOnlyFile(const std::string& path) {
  TOwnerOnlyAccess access;
  // CREATE_NEW checks and creates in one step, so a file that appears just before the call is
  // reported as existing, not overwritten.
  const HANDLE file =
      ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, access.Attributes(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    ::CloseHandle(file);
    return true;
  }
  if (::GetLastError() == ERROR_FILE_EXISTS) return false;
  throw std::runtime_error(path + ": the file cannot be made (error " + std::to_string(::GetLastError()) + ")");
}

#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/OwnerOnlyFile.h"

std::optional<TFileIdentity> FileIdentityOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return TFileIdentity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

std::string NotOwnerOnlyFile(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return {};
  if (S_ISLNK(status.st_mode)) return path + " is a link";
  if (!S_ISREG(status.st_mode)) return path + " is no regular file";
  if (status.st_uid != ::geteuid()) return path + " belongs to another user";
  // The mask keeps the setuid, setgid and sticky bits, so they fail the comparison too, although
  // the message prints only the three permission digits.
  if ((status.st_mode & 07777) != 0600)
    return path + " may be read or written by others (mode " + std::to_string((status.st_mode >> 6) & 7) +
           std::to_string((status.st_mode >> 3) & 7) + std::to_string(status.st_mode & 7) + ", not 600)";
  return {};
}

bool NarrowOwnFileToOwner(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) return false;
  const mode_t mode = status.st_mode & 07777;
  // The owner must already have both read and write. 07133 covers the special bits, every execute
  // bit and write for group and others: 0644 leaves 0 and is narrowed, 0664 leaves 0020 and is
  // refused.
  if (mode == 0600 || (mode & 0600) != 0600 || (mode & 07133) != 0) return false;
  return ::chmod(path.c_str(), 0600) == 0;
}

bool MakeOwnerOnlyFile(const std::string& path) {
  if (FileIdentityOf(path)) return false;
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0) return false;  // a dangling link: not ours to follow
  const int made = OpenOwnerOnly(path, O_RDWR | O_CLOEXEC);
  if (made < 0) throw std::runtime_error(path + ": " + std::strerror(errno));
  ::close(made);
  return true;
}

#endif
