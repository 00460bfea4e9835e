// Every file that a program makes is readable and writable by its owner only, whatever the umask
// it runs under: the log, the card photo, the virtual devices' files and journals and SQLite's
// side files, each looked at while the program still runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "DoorlockDesk.h"
#include "HostProcess.h"

namespace {

namespace fs = std::filesystem;

std::map<std::string, fs::perms> Modes(const TTempFolder& folder) {
  std::map<std::string, fs::perms> modes;
  for (const auto& entry : fs::directory_iterator(folder.Path()))
    if (entry.is_regular_file()) modes[entry.path().filename().string()] = entry.status().permissions();
  return modes;
}

struct TFileModeCase {
  const char* Name;
  const THostProgram* Program;
  std::string Settings;  // more Option.ini lines after the port
  std::string Request;
  std::set<std::string> Made;  // the files the program and the request make, besides the day's log
};

class ProgramFiles : public testing::TestWithParam<TFileModeCase> {};

TEST_P(ProgramFiles, AreTheOwnersOnlyUnderUmask000) {
  const TFileModeCase& test = GetParam();
  THostProcess host(true, *test.Program);
  host.PutCard("Name=张三\nSex=男\nIdNumber=110101199001011234\n");
  WriteFileBytes(host.Folder() / "Option.ini", "[SysOption]\r\n" + test.Program->PortKey + "=" +
                                                   std::to_string(host.Port()) + "\r\n" + test.Settings);
  WriteFileBytes(host.Folder() / "stderr.txt", "");
  const std::map<std::string, fs::perms> before = Modes(host.Folder());
  host.SetUmask(0);
  ASSERT_TRUE(host.Start()) << host.StandardError();
  ASSERT_TRUE(SendRequest(host.Port(), test.Request).has_value());

  const std::map<std::string, fs::perms> after = Modes(host.Folder());
  std::set<std::string> made;
  for (const auto& [name, mode] : after) {
    if (before.contains(name)) {
      EXPECT_EQ(mode, before.at(name)) << name << " changed its mode";
      continue;
    }
    made.insert(name.ends_with(".LOG") ? "day's log" : name);
    EXPECT_EQ(mode, fs::perms::owner_read | fs::perms::owner_write) << name;
  }
  std::set<std::string> expected = test.Made;
  expected.insert("day's log");
  EXPECT_EQ(made, expected);
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ProgramFiles,
    testing::Values(TFileModeCase{"PoliceLogAndPhoto", &PoliceProgram, "", "<GetGuest/>", {"image.bmp"}},
                    TFileModeCase{"DoorlockCardJournalAndStoreSideFiles",
                                  &DoorlockProgram,
                                  "[DoorlockOption]\r\nUseNativeDoorlockDb=1\r\nSaveDoorlockRecord=1\r\n",
                                  IssueCardRequest("03", false),
                                  // Only the door lock program opens the record store.
                                  {"encoder.txt", "encoder.log", "Client.mdb-wal", "Client.mdb-shm"}},
                    TFileModeCase{"MemberCardAndJournal",
                                  &MemberProgram,
                                  "",
                                  R"(<R type="WriteMemberCard"><a/><n>8001</n><b/><c/><d/></R>)",
                                  {"member.txt", "member.log"}}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
