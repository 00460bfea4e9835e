#pragma once
// Windows: files for the user alone. Such a file carries a protected access list (nothing
// inherited from its folder) with one entry, full access for the user the process runs as,
// given to CreateFile so that the file never exists with another list.
#include <windows.h>

#include <string>
#include <vector>

// The security attributes that make a new file owner-only. Holds the buffers the descriptor
// points into, so it is neither copied nor moved. Throws std::runtime_error when the process's
// user cannot be read.
class TOwnerOnlyAccess {
 public:
  TOwnerOnlyAccess();
  TOwnerOnlyAccess(const TOwnerOnlyAccess&) = delete;
  TOwnerOnlyAccess& operator=(const TOwnerOnlyAccess&) = delete;

  SECURITY_ATTRIBUTES* Attributes() { return &attributes_; }

 private:
  std::vector<BYTE> user_;
  std::vector<BYTE> list_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
};

// The security identifier of the process's user (its token's user). Throws std::runtime_error
// when it cannot be read.
std::vector<BYTE> ProcessUserSid();

// Why the access list of the file at the path does not keep it to the process's user: no list
// at all (everyone may use it), or an entry that grants someone else. LocalSystem, the system
// itself, which reaches every file whatever its list says, may have an entry too. Whether the
// list is protected is not asked: what counts is whom it grants now, and Wine, which keeps
// access lists as Unix modes, never reports a list as protected. Empty when only the user is
// granted anything.
std::string NotOwnerOnlyAccess(const std::string& path);
