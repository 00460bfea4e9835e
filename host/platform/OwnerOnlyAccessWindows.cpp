/*
 * Builds security attributes that grant a new file to one user, and checks an existing file's
 * access list against that user. Both take the identity from the process token through
 * ProcessUserSid. The constructor works in a fixed order: the user's SID is copied into the list,
 * the descriptor points at the list, and the attributes point at the descriptor. The check returns
 * its reason as text and stops at the first one found.
 */
#include "platform/OwnerOnlyAccessWindows.h"

#include <aclapi.h>

#include <stdexcept>

namespace {

std::runtime_error Failure(const char* what, DWORD error) {
  return std::runtime_error(std::string(what) + " (error " + std::to_string(error) + ")");
}

}  // namespace

std::vector<BYTE> ProcessUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
    throw Failure("The process's user cannot be read", GetLastError());
  DWORD size = 0;
  // This first call, with no buffer, is expected to fail; it only reports the size needed.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> information(size);
  const bool read = size != 0 && GetTokenInformation(token, TokenUser, information.data(), size, &size);
  // Saved before CloseHandle, which may change the last error.
  const DWORD error = GetLastError();
  CloseHandle(token);
  if (!read) throw Failure("The process's user cannot be read", error);
  const PSID sid = reinterpret_cast<const TOKEN_USER*>(information.data())->User.Sid;
  const BYTE* bytes = static_cast<const BYTE*>(sid);
  // User.Sid points into information, so the bytes are copied out before that buffer goes.
  return std::vector<BYTE>(bytes, bytes + GetLengthSid(sid));
}

TOwnerOnlyAccess::TOwnerOnlyAccess() : user_(ProcessUserSid()) {
  // ACCESS_ALLOWED_ACE already counts the SID's first DWORD, hence the subtraction: a 28-byte SID
  // needs 8 + 12 - 4 + 28 = 44 bytes.
  const DWORD size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + static_cast<DWORD>(user_.size());
  list_.resize(size);
  const auto list = reinterpret_cast<PACL>(list_.data());
  if (!InitializeAcl(list, size, ACL_REVISION) || !AddAccessAllowedAce(list, ACL_REVISION, FILE_ALL_ACCESS, user_.data()) ||
      !InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&descriptor_, TRUE, list, FALSE) ||
      !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
    throw Failure("The access list for the user alone cannot be made", GetLastError());
  attributes_ = SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), &descriptor_, FALSE};
}

std::string NotOwnerOnlyAccess(const std::string& path) {
  const std::vector<BYTE> user = ProcessUserSid();
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // The list returned points into the descriptor, so the one LocalFree at the end releases both.
  const DWORD read = GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                           &list, nullptr, &descriptor);
  if (read != ERROR_SUCCESS) return path + ": its access list cannot be read (error " + std::to_string(read) + ")";
  std::string why;
  // A missing list grants everyone, while a list with no entries grants nobody and leaves the
  // reason empty.
  if (list == nullptr) why = path + " may be read or written by everyone (no access list)";
  for (DWORD index = 0; list != nullptr && index < list->AceCount && why.empty(); ++index) {
    void* entry = nullptr;
    if (!GetAce(list, index, &entry)) {
      why = path + ": its access list cannot be read";
      break;
    }
    const auto header = static_cast<const ACE_HEADER*>(entry);
    // An entry that only a folder's children inherit, or one that denies, grants nothing here.
    if ((header->AceFlags & INHERIT_ONLY_ACE) != 0 || header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
    // Other kinds count against the file, since their layout may differ from ACCESS_ALLOWED_ACE,
    // which the cast below relies on.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
      why = path + " has an access entry of a kind this program does not read";
      break;
    }
    const auto allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    const PSID grantee = &allowed->SidStart;
    if (allowed->Mask != 0 && !EqualSid(grantee, const_cast<BYTE*>(user.data())) &&
        !IsWellKnownSid(grantee, WinLocalSystemSid))
      why = path + " may be read or written by others (its access list grants another user or group)";
  }
  LocalFree(descriptor);
  return why;
}
