/*
 * Checks that TSysOption and TOption load from and save to one shared INI file without disturbing
 * each other's keys. A test prepares the file's bytes or leaves the file absent, runs Load or Save
 * on an object built on that path, and judges the result through the object's fields, a separate
 * TIniFile or the raw bytes. Parameterized suites cover text that is no number and saves that
 * fail. A failed save has to throw EIniFileError, leave the disk as it was and keep the new values
 * in memory.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <filesystem>
#include <functional>
#include <string>

#include "TempFolder.h"
#include "frame/OptionUnit.h"
#include "frame/SysOptionUnit.h"
#include "platform/IniFile.h"

namespace {

class Settings : public testing::Test {
 protected:
  // Declared before path_, because members are initialized in declaration order and path_ is
  // computed from the folder.
  TTempFolder folder_;
  const std::string path_ = (folder_ / "Option.ini").string();
};

TEST_F(Settings, NoFileGivesEveryDefaultAndCreatesNothing) {
  TSysOption sysOption(path_);
  sysOption.Load();
  TOption option(path_);
  option.Load();

  EXPECT_EQ(sysOption.Password(), "qorvex");
  EXPECT_EQ(sysOption.DoorlockPortNo, 8886);
  EXPECT_EQ(sysOption.PolicePortNo, 8885);
  EXPECT_EQ(sysOption.MemberPortNo, 8883);
  EXPECT_EQ(sysOption.ScanPortNo, 8881);
  EXPECT_EQ(sysOption.DelayMinutes, 0);
  EXPECT_EQ(sysOption.DelayMinutes2, 0);
  EXPECT_FALSE(sysOption.UseNativeDoorlockDb);
  EXPECT_FALSE(sysOption.SaveDoorlockRecord);
  EXPECT_EQ(sysOption.PoliceWebPortNo, 0);
  EXPECT_EQ(sysOption.DoorlockWebPortNo, 0);
  EXPECT_EQ(sysOption.MemberWebPortNo, 0);
  EXPECT_EQ(sysOption.WebOrigins, "");
  EXPECT_EQ(sysOption.FileName, path_);
  EXPECT_EQ(option.PortName(), "COM1");
  EXPECT_EQ(option.RecordStore(), "");
  EXPECT_EQ(option.FileName, path_);
  // Comes after both Loads, so a Load that created the file with its defaults would be caught
  // here.
  EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(Settings, LoadReadsEveryKeyFromItsSection) {
  // The port numbers differ from one another and from the defaults, so a key read into the wrong
  // field fails the test. RecordStore's value holds equals signs itself: only the first one on the
  // line separates the key from the value. The blanks and the comma inside the other texts must
  // survive too.
  WriteFileBytes(path_,
                 "[SysOption]\r\nPassword=Secret 1\r\nDoorlockPortNo=7001\r\nPolicePortNo=7002\r\n"
                 "MemberPortNo=7003\r\nScanPortNo=7004\r\n"
                 "PoliceWebPortNo=7102\r\nDoorlockWebPortNo=7101\r\nMemberWebPortNo=7103\r\n"
                 "WebOrigins=https://pms.example.com, http://127.0.0.1:3000\r\n"
                 "[DoorlockOption]\r\nDelayMinutes=15\r\nDelayMinutes2=-30\r\n"
                 "UseNativeDoorlockDb=1\r\nSaveDoorlockRecord=1\r\nPortName=USB2\r\n"
                 "RecordStore=host=db.hotel.lan dbname=zrd700k sslmode=verify-full\r\n");
  TSysOption sysOption(path_);
  sysOption.Load();
  TOption option(path_);
  option.Load();

  EXPECT_EQ(sysOption.Password(), "Secret 1");
  EXPECT_EQ(sysOption.DoorlockPortNo, 7001);
  EXPECT_EQ(sysOption.PolicePortNo, 7002);
  EXPECT_EQ(sysOption.MemberPortNo, 7003);
  EXPECT_EQ(sysOption.ScanPortNo, 7004);
  EXPECT_EQ(sysOption.PoliceWebPortNo, 7102);
  EXPECT_EQ(sysOption.DoorlockWebPortNo, 7101);
  EXPECT_EQ(sysOption.MemberWebPortNo, 7103);
  EXPECT_EQ(sysOption.WebOrigins, "https://pms.example.com, http://127.0.0.1:3000");
  EXPECT_EQ(sysOption.DelayMinutes, 15);
  // A negative delay is kept as read, neither rejected nor raised to 0.
  EXPECT_EQ(sysOption.DelayMinutes2, -30);
  EXPECT_TRUE(sysOption.UseNativeDoorlockDb);
  EXPECT_TRUE(sysOption.SaveDoorlockRecord);
  EXPECT_EQ(option.PortName(), "USB2");
  EXPECT_EQ(option.RecordStore(), "host=db.hotel.lan dbname=zrd700k sslmode=verify-full");
}

// The name becomes part of the test's name, so it has to consist of letters, digits and
// underscores.
struct TPortCase {
  const char* name;
  const char* value;
  int32_t expected;
};

class SettingsPortValue : public Settings, public testing::WithParamInterface<TPortCase> {};

// How a value is parsed is the INI reader's (its own tests hold every form); here only that the
// port is read as an integer with its default when the text is none.
TEST_P(SettingsPortValue, ReadsAnIntegerElseTheDefault) {
  // The explicit std::string is needed: two character pointers cannot be joined with a plus sign.
  WriteFileBytes(path_, std::string("[SysOption]\r\nPolicePortNo=") + GetParam().value + "\r\n");
  TSysOption sysOption(path_);
  sysOption.Load();
  EXPECT_EQ(sysOption.PolicePortNo, GetParam().expected);
}

// "abc" gives 8885, the same default as with no file at all. 9000 differs from that default, so
// the second case passes only if the value was really read.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingsPortValue,
    testing::Values(TPortCase{"Letters", "abc", 8885}, TPortCase{"Decimal", "9000", 9000}),
    [](const testing::TestParamInfo<TPortCase>& info) { return info.param.name; });

struct TFlagCase {
  const char* name;
  const char* value;
  bool expected;
};

class SettingsFlagValue : public Settings, public testing::WithParamInterface<TFlagCase> {};

// As for the ports: the flag is read as the INI reader's Boolean, false when the text is none.
TEST_P(SettingsFlagValue, ReadsAnIntegerNonZeroIsTrue) {
  WriteFileBytes(path_, std::string("[DoorlockOption]\r\nUseNativeDoorlockDb=") + GetParam().value + "\r\n");
  TSysOption sysOption(path_);
  sysOption.Load();
  EXPECT_EQ(sysOption.UseNativeDoorlockDb, GetParam().expected);
}

// "2" shows that a number other than 1 also counts as true. "yes" is no integer, so the flag falls
// back to false.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingsFlagValue,
    testing::Values(TFlagCase{"Two", "2", true}, TFlagCase{"Yes", "yes", false}),
    [](const testing::TestParamInfo<TFlagCase>& info) { return info.param.name; });

// SaveDoorlockRecord is set to false, which is also its default, yet the file must hold "0" for
// it: Save writes a key even when its value equals the default.
TEST_F(Settings, SysOptionSaveWritesAllNineKeysWithTheFieldsValues) {
  TSysOption sysOption(path_);
  sysOption.Load();
  sysOption.SetPassword("$stored form$");
  sysOption.DoorlockPortNo = 6001;
  sysOption.PolicePortNo = 6002;
  sysOption.MemberPortNo = 6003;
  sysOption.ScanPortNo = 6004;
  sysOption.DelayMinutes = 10;
  sysOption.DelayMinutes2 = -20;
  sysOption.UseNativeDoorlockDb = true;
  sysOption.SaveDoorlockRecord = false;
  sysOption.Save();

  // Read back through TIniFile and not through Load, so that a wrong section or key name used
  // alike by Load and Save would still show. The fallback "-" marks a key that is absent, which a
  // default value could hide.
  const TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("SysOption", "Password", "-"), "$stored form$");
  EXPECT_EQ(ini.ReadString("SysOption", "DoorlockPortNo", "-"), "6001");
  EXPECT_EQ(ini.ReadString("SysOption", "PolicePortNo", "-"), "6002");
  EXPECT_EQ(ini.ReadString("SysOption", "MemberPortNo", "-"), "6003");
  EXPECT_EQ(ini.ReadString("SysOption", "ScanPortNo", "-"), "6004");
  EXPECT_EQ(ini.ReadString("DoorlockOption", "DelayMinutes", "-"), "10");
  EXPECT_EQ(ini.ReadString("DoorlockOption", "DelayMinutes2", "-"), "-20");
  EXPECT_EQ(ini.ReadString("DoorlockOption", "UseNativeDoorlockDb", "-"), "1");
  EXPECT_EQ(ini.ReadString("DoorlockOption", "SaveDoorlockRecord", "-"), "0");
  // PortName lies in the same section but belongs to TOption, so this Save must not add it.
  EXPECT_EQ(ini.ReadString("DoorlockOption", "PortName", "-"), "-");
}

#ifndef _WIN32
// The file may hold the administrator password's hash.
TEST_F(Settings, SaveMakesOptionIniForItsOwnerOnlyUnderUmask000) {
  TSysOption sysOption(path_);
  // The umask is cleared so that it takes no permission bits away: the mode found afterwards is
  // then the one Save itself asked for. The umask belongs to the whole process, hence it is put
  // back right after the Save.
  const mode_t before = ::umask(0);
  sysOption.Save();
  ::umask(before);
  // 0600 is read and write for the owner, nothing for the group and others.
  EXPECT_EQ(std::filesystem::status(path_).permissions(), std::filesystem::perms(0600));
}
#endif

TEST_F(Settings, OptionSaveWritesThePortName) {
  TOption option(path_);
  option.Load();
  option.SetPortName("USB3");
  option.Save();

  const TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("DoorlockOption", "PortName", "-"), "USB3");
  // RecordStore is loaded by TOption but not written by its Save, so the key stays absent from a
  // file that did not have it.
  EXPECT_EQ(ini.ReadString("DoorlockOption", "RecordStore", "-"), "-");
  EXPECT_EQ(ini.ReadString("SysOption", "Password", "-"), "-");
}

// A file with both objects' keys, a comment and a section of someone else's.
const std::string SharedFile =
    "; settings of the interface\r\n"
    "[SysOption]\r\nPassword=old\r\nPolicePortNo=7002\r\nNote=kept as it is\r\n"
    "[DoorlockOption]\r\nDelayMinutes=5\r\nPortName=USB2\r\nSaveDoorlockRecord=1\r\n"
    "[Other]\r\nUnrelated=value\r\n";

// Looks for each foreign line anywhere in the text; its position is not checked. The whole file is
// printed on a failure.
void ExpectOtherLinesKept(const std::string& text) {
  EXPECT_NE(text.find("; settings of the interface"), std::string::npos) << text;
  EXPECT_NE(text.find("Note=kept as it is"), std::string::npos) << text;
  EXPECT_NE(text.find("[Other]"), std::string::npos) << text;
  EXPECT_NE(text.find("Unrelated=value"), std::string::npos) << text;
}

TEST_F(Settings, SavingSysOptionKeepsThePortNameAndOtherLines) {
  WriteFileBytes(path_, SharedFile);
  TSysOption sysOption(path_);
  // Save writes its keys from the fields, so Load has to come first: Password=old and
  // DelayMinutes=5 survive the Save because they were read here.
  sysOption.Load();
  sysOption.PolicePortNo = 9100;
  sysOption.Save();

  TOption option(path_);
  option.Load();
  EXPECT_EQ(option.PortName(), "USB2");
  TSysOption reloaded(path_);
  reloaded.Load();
  EXPECT_EQ(reloaded.PolicePortNo, 9100);
  EXPECT_EQ(reloaded.Password(), "old");
  EXPECT_EQ(reloaded.DelayMinutes, 5);
  EXPECT_TRUE(reloaded.SaveDoorlockRecord);
  ExpectOtherLinesKept(ReadFileBytes(path_));
}

TEST_F(Settings, SavingOptionKeepsTheSysOptionKeysAndOtherLines) {
  WriteFileBytes(path_, SharedFile);
  TOption option(path_);
  option.Load();
  option.SetPortName("COM3");
  option.Save();

  TSysOption sysOption(path_);
  sysOption.Load();
  EXPECT_EQ(sysOption.Password(), "old");
  EXPECT_EQ(sysOption.PolicePortNo, 7002);
  EXPECT_EQ(sysOption.DelayMinutes, 5);
  EXPECT_TRUE(sysOption.SaveDoorlockRecord);
  const TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("DoorlockOption", "PortName", "-"), "COM3");
  // SharedFile holds no DelayMinutes2, so finding the key now would mean that this Save had
  // written a key of TSysOption.
  EXPECT_EQ(ini.ReadString("DoorlockOption", "DelayMinutes2", "-"), "-") << "TOption writes only its key";
  ExpectOtherLinesKept(ReadFileBytes(path_));
}

#ifndef _WIN32
// Limits the size of files this process may write, so that writing the new settings fails for
// every user, root included; gives the old limit back when it goes.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // Has to precede the lower limit, since the default action of SIGXFSZ ends the process.
    previousHandler_ = signal(SIGXFSZ, SIG_IGN);  // a failed write instead of a killed process
    rlimit limited = saved_;
    // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the soft
    // one again without special rights.
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~TFileSizeLimit() {
    // Undone in reverse order: the signal stays ignored for as long as the low limit is in force.
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = SIG_DFL;
};
#endif

// Wraps the steps of one object in a function, so that the same failure tests run for both
// TSysOption and TOption.
struct TSaveCase {
  const char* name;
  // Loads the object from path, changes its text field, saves.
  std::function<void(const std::string& path)> changeAndSave;
};

class SettingsFailingSave : public Settings, public testing::WithParamInterface<TSaveCase> {};

#ifndef _WIN32
TEST_P(SettingsFailingSave, FileTooLargeToWriteThrowsAndKeepsTheFileAsItWas) {
  const std::string before = "[SysOption]\r\nPassword=old\r\n";
  WriteFileBytes(path_, before);
  {
    // The old text is 27 bytes, so the limit is 31: the old content fits and the longer new one
    // does not. The inner block ends the limit before the checks below, so that they and their
    // output run without it.
    const TFileSizeLimit limit(before.size() + 4);
    try {
      GetParam().changeAndSave(path_);
      ADD_FAILURE() << "Save did not fail";
    } catch (const EIniFileError& error) {
      EXPECT_EQ(std::string(error.what()), "Unable to write to " + path_);
    }
  }
  EXPECT_EQ(ReadFileBytes(path_), before);
  // A second file written on the way to the new settings must be gone as well after the failure.
  for (const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
    EXPECT_EQ(entry.path().filename(), "Option.ini") << "a left-over file";
}
#endif

// Needs no size limit, so it runs on Windows too. Load is called on the missing path first and has
// to pass; only Save may throw.
TEST_P(SettingsFailingSave, MissingFolderThrowsAndCreatesNothing) {
  const std::string path = (folder_ / "Missing" / "Option.ini").string();
  try {
    GetParam().changeAndSave(path);
    ADD_FAILURE() << "Save did not fail";
  } catch (const EIniFileError& error) {
    EXPECT_EQ(std::string(error.what()), "Unable to write to " + path);
  }
  EXPECT_FALSE(std::filesystem::exists(folder_ / "Missing"));
}

INSTANTIATE_TEST_SUITE_P(
    Objects, SettingsFailingSave,
    testing::Values(TSaveCase{"SysOption",
                              [](const std::string& path) {
                                TSysOption sysOption(path);
                                sysOption.Load();
                                // 28 characters in place of the 3 of "old" add 25 bytes, well over
                                // the 4 that the size limit leaves.
                                sysOption.SetPassword("a new password's stored form");
                                sysOption.Save();
                              }},
                    TSaveCase{"Option",
                              [](const std::string& path) {
                                TOption option(path);
                                option.Load();
                                // These 41 characters alone exceed the 31 bytes allowed.
                                option.SetPortName("a port name long enough to pass the limit");
                                option.Save();
                              }}),
    [](const testing::TestParamInfo<TSaveCase>& info) { return info.param.name; });

// A failed Save does not roll the object back to the values on disk, so the caller still holds
// what was entered and can save it again.
TEST_F(Settings, FailedSaveKeepsTheNewValuesInMemory) {
  TSysOption sysOption((folder_ / "Missing" / "Option.ini").string());
  sysOption.Load();
  sysOption.SetPassword("new");
  sysOption.PolicePortNo = 9200;
  EXPECT_THROW(sysOption.Save(), EIniFileError);
  EXPECT_EQ(sysOption.Password(), "new");
  EXPECT_EQ(sysOption.PolicePortNo, 9200);
}

}  // namespace
