/*
 * Runs the functions that name and prepare a program's data folder against real temporary folders
 * and changed environment variables. A program file name gives a short data name, and the
 * environment gives the path that ends in it. PrepareDataFolder gets such a path and a seed
 * folder, and the tests look at the files, modes or exception that result. TScopedVariable changes
 * the whole process's environment, so no other thread may read the environment while these tests
 * run.
 */
#include "platform/ProgramFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "TempFolder.h"
#include "common/UserDataFolder.h"

namespace {

namespace fs = std::filesystem;

TEST(ProgramFolder, IsTheFolderOfThisTestProgram) {
  // TEST_PROGRAM_DIR: where the build put this test program. The tests are built without the
  // data folder option, so both functions name it.
  const std::string expected = fs::canonical(TEST_PROGRAM_DIR).string() + "/";
  EXPECT_EQ(ProgramFileFolder(), expected);
  EXPECT_EQ(ProgramFolder(), expected);
}

struct TNameCase {
  const char* programFile;
  const char* expected;
};

class ProgramDataNameOf : public testing::TestWithParam<TNameCase> {};

// ZRD700KPolice loses ZRD700K and becomes police. OtherTool has no such prefix, so it is only
// lower-cased, to othertool.
TEST_P(ProgramDataNameOf, DropsThePrefixInLowerCase) {
  EXPECT_EQ(ProgramDataName(GetParam().programFile), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramDataNameOf,
                         testing::Values(TNameCase{"ZRD700KPolice", "police"}, TNameCase{"ZRD700KDoorlock", "doorlock"},
                                         TNameCase{"ZRD700KMember", "member"}, TNameCase{"OtherTool", "othertool"}));

// Sets or unsets an environment variable for one test and puts it back afterwards.
class TScopedVariable {
 public:
  TScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied before Set runs, because setenv may change or free the text that
    // getenv points to. A variable that was not set leaves old_ without a value, and the
    // destructor then unsets it again.
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~TScopedVariable() { Set(old_); }
  TScopedVariable(const TScopedVariable&) = delete;
  TScopedVariable& operator=(const TScopedVariable&) = delete;

 private:
  void Set(const std::optional<std::string>& value) {
    if (value) ::setenv(name_, value->c_str(), 1);
    else ::unsetenv(name_);
  }
  const char* name_;
  std::optional<std::string> old_;
};

struct TFolderCase {
  const char* name;
  std::optional<std::string> dataHome;
  std::optional<std::string> home;
  std::string expected;
};

class UserDataFolderOf : public testing::TestWithParam<TFolderCase> {};

// Both variables are fixed for each case, so the tester's own environment has no say. An absolute
// XDG_DATA_HOME wins over HOME; a relative one such as data is passed over and .local/share under
// HOME is used. A slash at the end of /srv/data/ is not doubled in the result.
TEST_P(UserDataFolderOf, FollowsTheBaseDirectoryRules) {
  TScopedVariable dataHome("XDG_DATA_HOME", GetParam().dataHome);
  TScopedVariable home("HOME", GetParam().home);
  EXPECT_EQ(UserDataFolder("police"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, UserDataFolderOf,
    testing::Values(
        TFolderCase{"DataHomeGiven", "/srv/data", "/home/desk", "/srv/data/zrd700k/police/"},
        TFolderCase{"DataHomeWithTrailingSlash", "/srv/data/", "/home/desk", "/srv/data/zrd700k/police/"},
        TFolderCase{"DataHomeUnset", std::nullopt, "/home/desk", "/home/desk/.local/share/zrd700k/police/"},
        TFolderCase{"DataHomeEmpty", "", "/home/desk", "/home/desk/.local/share/zrd700k/police/"},
        TFolderCase{"DataHomeRelativeIsIgnored", "data", "/home/desk", "/home/desk/.local/share/zrd700k/police/"},
        TFolderCase{"NeitherGiven", std::nullopt, std::nullopt, ""},
        TFolderCase{"HomeRelative", std::nullopt, "desk", ""}),
    [](const auto& info) { return info.param.name; });

// A runnable folder's seed files, with distinct contents.
void WriteSeeds(const TTempFolder& seeds, bool withMemberCard) {
  WriteFileBytes(seeds / "Client.mdb", "SQLite format 3 empty store");
  WriteFileBytes(seeds / "card.txt", "Name=Sample\n");
  WriteFileBytes(seeds / "document.txt", "DocNumber=1\n");
  if (withMemberCard) WriteFileBytes(seeds / "member.txt", "CardNo=1\n");
}

// Masks the file type out of st_mode: a folder's 040700 becomes 0700. The mask 07777 keeps the
// set-id and sticky bits, so an unexpected one makes the comparison fail. If stat fails, the test
// is marked failed and the zeroed status gives 0.
mode_t ModeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// The home folder has no .local yet, so each level from there down has to be made. The parent's
// mode counts as well: whoever may write the level above can put another folder in the private
// one's place.
TEST(PrepareDataFolder, FirstStartMakesThePrivateFolderAndCopiesTheSeeds) {
  TTempFolder seeds, home;
  WriteSeeds(seeds, true);
  const fs::path data = home / ".local/share/zrd700k/police";
  PrepareDataFolder(data.string() + "/", seeds.Folder());
  for (const char* name : {"Client.mdb", "card.txt", "document.txt", "member.txt"})
    EXPECT_EQ(ReadFileBytes(data / name), ReadFileBytes(seeds / name)) << name;
  EXPECT_EQ(ModeOf(data), 0700u);
  EXPECT_EQ(ModeOf(data.parent_path()), 0700u);
  EXPECT_EQ(ModeOf(data / "Client.mdb"), 0600u);
  // Only the copies: no staging file left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 4);
}

TEST(PrepareDataFolder, NoMemberCardInTheSeedsGivesNone) {
  TTempFolder seeds, home;
  WriteSeeds(seeds, false);
  const fs::path data = home / "zrd700k/police";
  PrepareDataFolder(data.string() + "/", seeds.Folder());
  EXPECT_TRUE(fs::exists(data / "card.txt"));
  EXPECT_FALSE(fs::exists(data / "member.txt"));
}

TEST(PrepareDataFolder, LaterStartsReplaceNothingAndAddWhatIsMissing) {
  TTempFolder seeds, home;
  WriteSeeds(seeds, true);
  const fs::path data = home / "zrd700k/police";
  fs::create_directories(data);
  // create_directories takes its modes from the umask; with 0002 the parent would be 0775, and a
  // parent that its group may write is refused. Both levels are therefore set to 0700.
  fs::permissions(data.parent_path(), fs::perms(0700));
  fs::permissions(data, fs::perms(0700));
  // These contents differ from the seeds', so an overwrite would show. document.txt is left out
  // and has to arrive from the seeds.
  WriteFileBytes(data / "Client.mdb", "the desk's records");
  WriteFileBytes(data / "card.txt", "Name=Guest\n");
  WriteFileBytes(data / "Option.ini", "[SysOption]\r\nPolicePortNo=9000\r\n");
  PrepareDataFolder(data.string() + "/", seeds.Folder());
  EXPECT_EQ(ReadFileBytes(data / "Client.mdb"), "the desk's records");
  EXPECT_EQ(ReadFileBytes(data / "card.txt"), "Name=Guest\n");
  EXPECT_EQ(ReadFileBytes(data / "Option.ini"), "[SysOption]\r\nPolicePortNo=9000\r\n");
  EXPECT_EQ(ReadFileBytes(data / "document.txt"), ReadFileBytes(seeds / "document.txt"));
}

TEST(PrepareDataFolder, AFolderThatCannotBeMadeThrows) {
  TTempFolder seeds, home;
  WriteSeeds(seeds, false);
  WriteFileBytes(home / "share", "a file where a folder should be");
  EXPECT_THROW(PrepareDataFolder((home / "share/zrd700k/police/").string(), seeds.Folder()), std::system_error);
}

// The program trusts what it reads from its folder: one that is not its user's alone is refused
// with a message that says why, before anything is read from it.
struct TDistrustCase {
  const char* Name;
  std::function<void(const fs::path& folder)> Spoil;
  std::string Reason;
  bool NeedsRoot = false;  // only root can give a folder away
};

class PrepareDataFolderRefuses : public testing::TestWithParam<TDistrustCase> {};

TEST_P(PrepareDataFolderRefuses, AFolderItCannotTrust) {
  if (GetParam().NeedsRoot && ::geteuid() != 0) GTEST_SKIP() << "only root can give a folder away";
  TTempFolder seeds, home;
  WriteSeeds(seeds, false);
  const fs::path data = home / "zrd700k/police";
  fs::create_directories(data);
  fs::permissions(data.parent_path(), fs::perms(0700));
  fs::permissions(data, fs::perms(0700));
  // The folder is private and this user's own until Spoil changes one thing, so the refusal can
  // only come from that change. An ASSERT that fails inside Spoil leaves only Spoil, and the test
  // goes on.
  GetParam().Spoil(data);
  try {
    PrepareDataFolder(data.string() + "/", seeds.Folder());
    FAIL() << "accepted";
  } catch (const std::exception& error) {
    EXPECT_NE(std::string(error.what()).find(GetParam().Reason), std::string::npos) << error.what();
  }
  // Nothing may have been copied before the refusal. In the link case this path leads through the
  // link, so the folder behind it is checked too.
  EXPECT_FALSE(fs::exists(data / "card.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, PrepareDataFolderRefuses,
    testing::Values(
        TDistrustCase{"OthersMayWrite", [](const fs::path& data) { fs::permissions(data, fs::perms(0777)); },
                      "may be written by other users; make it private: chmod 700"},
        TDistrustCase{"GroupMayWriteTheLevelAbove",
                      [](const fs::path& data) { fs::permissions(data.parent_path(), fs::perms(0770)); },
                      "zrd700k may be written by other users"},
        TDistrustCase{"AnotherUsersFolder",
                      [](const fs::path& data) { ASSERT_EQ(::chown(data.c_str(), 65534, 65534), 0); },
                      "belongs to another user (uid 65534)", true},
        TDistrustCase{"ALinkInItsPlace",
                      [](const fs::path& data) {
                        // The folder behind the link is the same private one, moved aside: only
                        // the link itself can be the reason for the refusal.
                        fs::rename(data, data.parent_path() / "elsewhere");
                        fs::create_directory_symlink(data.parent_path() / "elsewhere", data);
                      },
                      "is not a folder"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(PrepareDataFolder, AFolderItCannotWriteIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any folder";
  TTempFolder seeds, home;
  WriteSeeds(seeds, false);
  const fs::path data = home / "zrd700k/police";
  fs::create_directories(data);
  // 0500 lets the owner list and enter the folder but make no file in it, so no seed can be copied
  // there. Root is not held back by these bits, hence the skip above.
  fs::permissions(data, fs::perms(0500));
  EXPECT_THROW(PrepareDataFolder(data.string() + "/", seeds.Folder()), std::system_error);
  fs::permissions(data, fs::perms(0700));
}

TEST(DataFolderOf, WithoutAnAbsoluteHomeSaysSo) {
  for (const std::optional<std::string>& homeValue : {std::optional<std::string>(), std::optional<std::string>("desk")}) {
    // Unset, because an absolute XDG_DATA_HOME would give a folder without any use of HOME, and
    // nothing would be thrown.
    TScopedVariable dataHome("XDG_DATA_HOME", std::nullopt);
    TScopedVariable home("HOME", homeValue);
    try {
      DataFolderOf("ZRD700KMember");
      FAIL() << "accepted";
    } catch (const EDataFolderError& error) {
      EXPECT_STREQ(error.what(), "Cannot find the user's data folder: HOME is not set or not an absolute path");
    }
  }
  // The loop's objects have put the variables back by now, so both are set anew. The program name
  // follows the prefix rule: ZRD700KMember ends the path as member.
  TScopedVariable home("HOME", "/home/desk");
  TScopedVariable dataHome("XDG_DATA_HOME", std::nullopt);
  EXPECT_EQ(DataFolderOf("ZRD700KMember"), "/home/desk/.local/share/zrd700k/member/");
}

}  // namespace
