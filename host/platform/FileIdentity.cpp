#include "platform/FileIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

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
  if ((status.st_mode & 07777) != 0600)
    return path + " may be read or written by others (mode " + std::to_string((status.st_mode >> 6) & 7) +
           std::to_string((status.st_mode >> 3) & 7) + std::to_string(status.st_mode & 7) + ", not 600)";
  return {};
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
