#pragma once
// What the stores need to know of a file at a path: which file it is (device and inode), and
// whether it is one this program made for itself (a regular file, no link, owned by the user the
// program runs as, readable and writable by that user alone).
#include <cstdint>
#include <optional>
#include <string>

struct TFileIdentity {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  bool operator==(const TFileIdentity&) const = default;
};

// The identity of the file at the path, links followed; nothing when there is none.
std::optional<TFileIdentity> FileIdentityOf(const std::string& path);

// Why the file at the path is not one of our own owner-only files; empty when it is, and when
// there is no file at the path. On Windows: a regular file, no link, whose access list grants
// nobody but the user (see OwnerOnlyAccessWindows.h).
std::string NotOwnerOnlyFile(const std::string& path);

// Takes read access from the group and others on a file of our own that only its owner may write
// but others may read (as an earlier version left its files under umask 022); true when it did.
// A file others may write is left as it is: it may hold what they put there.
bool NarrowOwnFileToOwner(const std::string& path);

// Makes an empty file at the path with mode 0600 whatever the umask (on Windows with an access
// list for the user alone); false when a file is already there. Throws std::runtime_error when it cannot be made.
bool MakeOwnerOnlyFile(const std::string& path);
