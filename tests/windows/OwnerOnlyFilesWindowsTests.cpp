// Files for the user alone on Windows: the access list each way of making a file gives it, read
// back from the system, and which lists NotOwnerOnlyFile refuses.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "platform/AppendFile.h"
#include "platform/FileIdentity.h"
#include "platform/OwnerOnlyAccessWindows.h"
#include "platform/WholeFile.h"

namespace {

struct TEntry {
  int Type;
  std::string Sid;
  DWORD Mask;
  bool operator==(const TEntry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TEntry& entry) {
  return out << "{type " << entry.Type << ", " << entry.Sid << ", mask " << std::hex << entry.Mask << std::dec << "}";
}

const std::string LocalSystem = "S-1-5-18";
const std::string Everyone = "S-1-1-0";

struct TAccessList {
  bool Present = false;
  std::vector<TEntry> Entries;
};

std::string SidText(PSID sid) {
  char* text = nullptr;
  if (!ConvertSidToStringSidA(sid, &text)) return "?";
  std::string result(text);
  LocalFree(text);
  return result;
}

std::string ProcessUser() {
  std::vector<BYTE> sid = ProcessUserSid();
  return SidText(sid.data());
}

// The file's access list as the system keeps it.
TAccessList ReadAccessList(const std::string& path) {
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD read = GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                           &list, nullptr, &descriptor);
  EXPECT_EQ(read, static_cast<DWORD>(ERROR_SUCCESS)) << path;
  TAccessList result;
  if (read != ERROR_SUCCESS) return result;
  result.Present = list != nullptr;
  for (DWORD index = 0; list != nullptr && index < list->AceCount; ++index) {
    void* entry = nullptr;
    GetAce(list, index, &entry);
    const auto allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);  // a denying entry has the same layout
    result.Entries.push_back({allowed->Header.AceType, SidText(&allowed->SidStart), allowed->Mask});
  }
  LocalFree(descriptor);
  return result;
}

// Sets a protected list on the file: the process's user in full, and Everyone as given.
void SetProtectedList(const std::string& path, DWORD everyoneMask) {
  std::vector<BYTE> user = ProcessUserSid();
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
  EXPLICIT_ACCESS_A entries[2]{};
  entries[0].grfAccessPermissions = FILE_ALL_ACCESS;
  entries[0].grfAccessMode = SET_ACCESS;
  entries[0].Trustee.TrusteeForm = TRUSTEE_IS_SID;
  entries[0].Trustee.ptstrName = reinterpret_cast<LPSTR>(user.data());
  entries[1] = entries[0];
  entries[1].grfAccessPermissions = everyoneMask;
  entries[1].Trustee.ptstrName = reinterpret_cast<LPSTR>(everyone);
  PACL list = nullptr;
  ASSERT_EQ(SetEntriesInAclA(2, entries, nullptr, &list), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  list, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  LocalFree(list);
  FreeSid(everyone);
}

// Windows gives such a file one entry, the user's; Wine keeps access lists as Unix modes and
// reads them back as entries for LocalSystem, the user and, where others may read, Everyone,
// never protected. What both keep: no entry grants anyone but the user and the system, and the
// user has full access.
void ExpectOwnerOnly(const std::string& path) {
  const TAccessList list = ReadAccessList(path);
  EXPECT_TRUE(list.Present);
  bool userHasAll = false;
  for (const TEntry& entry : list.Entries) {
    EXPECT_TRUE(entry.Sid == ProcessUser() || entry.Sid == LocalSystem) << entry;
    EXPECT_EQ(entry.Type, ACCESS_ALLOWED_ACE_TYPE) << entry;
    userHasAll = userHasAll || (entry.Sid == ProcessUser() && entry.Mask == FILE_ALL_ACCESS);
  }
  EXPECT_TRUE(userHasAll);
  EXPECT_EQ(NotOwnerOnlyFile(path), "");
}

bool GrantsEveryone(const std::string& path) {
  const TAccessList list = ReadAccessList(path);
  return std::any_of(list.Entries.begin(), list.Entries.end(), [](const TEntry& entry) {
    return entry.Sid == Everyone && entry.Type == ACCESS_ALLOWED_ACE_TYPE && (entry.Mask & FILE_READ_DATA) != 0;
  });
}

struct TMakeCase {
  const char* Name;
  std::function<bool(const std::string&)> Make;
};

const TMakeCase MakeCases[] = {
    {"OwnerOnlyFile", [](const std::string& path) { return MakeOwnerOnlyFile(path); }},
    {"WholeFile", [](const std::string& path) { return ReplaceFileWhole(path, "[Main]\r\n"); }},
    {"AppendedFile", [](const std::string& path) { return AppendToFile(path, "a log line\r\n"); }},
};

class OwnerOnlyFilesWindows : public testing::TestWithParam<TMakeCase> {};

TEST_P(OwnerOnlyFilesWindows, ANewFileGrantsTheProcessUserAlone) {
  TTempFolder folder;
  const std::string path = (folder / "Option.ini").string();
  ASSERT_TRUE(GetParam().Make(path));
  ExpectOwnerOnly(path);
}

INSTANTIATE_TEST_SUITE_P(Ways, OwnerOnlyFilesWindows, testing::ValuesIn(MakeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(OwnerOnlyFilesWindowsKept, AReplacedFileKeepsBeingTheUsersAlone) {
  TTempFolder folder;
  const std::string path = (folder / "Option.ini").string();
  ASSERT_TRUE(ReplaceFileWhole(path, "old"));
  ASSERT_TRUE(ReplaceFileWhole(path, "new"));
  ASSERT_TRUE(AppendToFile(path, " line"));
  ExpectOwnerOnly(path);
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new line");
}

// As a replaced file keeps its mode on Linux: a list the user widened stays widened.
TEST(OwnerOnlyFilesWindowsKept, AReplacedOrAppendedFileKeepsAListTheUserGaveIt) {
  TTempFolder folder;
  const std::string path = (folder / "card.txt").string();
  ASSERT_TRUE(ReplaceFileWhole(path, "old"));
  SetProtectedList(path, FILE_GENERIC_READ);
  ASSERT_TRUE(GrantsEveryone(path));
  ASSERT_TRUE(ReplaceFileWhole(path, "new"));
  EXPECT_TRUE(GrantsEveryone(path));
  ASSERT_TRUE(AppendToFile(path, " line"));
  EXPECT_TRUE(GrantsEveryone(path));
}

TEST(OwnerOnlyFilesWindowsRefused, AFileOthersMayUseIsNotOwnerOnly) {
  TTempFolder folder;
  const std::string owned = (folder / "owned").string();
  ASSERT_TRUE(MakeOwnerOnlyFile(owned));
  EXPECT_FALSE(MakeOwnerOnlyFile(owned));  // there already
  EXPECT_EQ(NotOwnerOnlyFile(owned), "");

  // Everyone may read it: refused, though the list is protected.
  const std::string shared = (folder / "shared").string();
  ASSERT_TRUE(MakeOwnerOnlyFile(shared));
  SetProtectedList(shared, FILE_GENERIC_READ);
  EXPECT_EQ(NotOwnerOnlyFile(shared),
            shared + " may be read or written by others (its access list grants another user or group)");


  // Made as any program makes a file: it takes its folder's list, which lets others read it.
  const std::string plain = (folder / "plain").string();
  std::ofstream(plain) << "x";
  ASSERT_TRUE(GrantsEveryone(plain));
  EXPECT_EQ(NotOwnerOnlyFile(plain),
            plain + " may be read or written by others (its access list grants another user or group)");

  EXPECT_EQ(NotOwnerOnlyFile((folder / "missing").string()), "");
  EXPECT_EQ(NotOwnerOnlyFile(folder.Path().string()), folder.Path().string() + " is no regular file");
}

}  // namespace
