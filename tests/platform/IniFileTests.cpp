/*
 * Checks how TIniFile reads, edits and saves INI text, using Option.ini in a temporary folder held
 * by the fixture. Edits live in the object, where reads already see them, and reach the disk only
 * with UpdateFile, so the writing tests edit, update and then compare the file's exact bytes. The
 * failure tests make the path unusable in various ways and expect UpdateFile to throw while what
 * is on disk stays as it was. Tests that depend on permission bits skip themselves for users whom
 * those bits do not bind.
 */
#include "platform/IniFile.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

// The test framework builds a new fixture for each test, so every test and every parameter starts
// with its own folder.
class IniFileTest : public testing::Test {
 protected:
  std::string FileName() const { return (folder_ / "Option.ini").string(); }

  // The file is written before the object is built, so the object finds the text already on disk.
  TIniFile WithText(const std::string& text) {
    WriteFileBytes(FileName(), text);
    return TIniFile(FileName());
  }

  // Lists whatever is in the folder, so that a leftover temporary file shows up. Directory order
  // is unspecified; comparing with a list works because one entry is expected.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.Path())) names.push_back(entry.path().filename().string());
    return names;
  }

#ifndef _WIN32
  // Root writes through permission bits; tests that rely on them then have nothing to show.
  static bool PermissionsBindUs(const fs::path& readOnlyFolder) {
    // Tries a real write instead of asking for the user id, so other ways of bypassing the bits
    // count as well.
    const std::string probe = (readOnlyFolder / "probe").string();
    // O_EXCL makes the call succeed only by creating a new entry, which is just what a read-only
    // folder should forbid.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return true;
    ::close(fd);
    ::unlink(probe.c_str());
    return false;
  }
#endif

  TTempFolder folder_;
};

// ---- reading ----

const char* const SampleText =
    "; settings of the host\r\n"
    "[SysOption]\r\n"
    "Password = secret \r\n"
    "PolicePortNo=abc\r\n"
    "  policeportno = 1\r\n"
    "a line without an equals sign\r\n"
    ";Commented=1\r\n"
    "Empty=\r\n"
    "Hash=$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA\r\n"
    "\t[ doorlockoption ]\t\r\n"
    "PortName\t=\tCOM3\r\n"
    "[SysOption]\r\n"
    "ScanPortNo=1\r\n";

struct TReadCase {
  const char* Name;
  const char* Section;
  const char* Key;
  // "fallback" here means that the lookup must find nothing, since the tests pass that word as the
  // default.
  const char* Expected;
};

// Lookups stop at the first match. PolicePortNo gives "abc" although "policeportno = 1" follows,
// and ScanPortNo is not found because it stands only in the second [SysOption], which is not
// consulted. An empty value is a found value: "Empty=" gives "", not the default.
const TReadCase ReadCases[] = {
    {"ValueTrimmed", "SysOption", "Password", "secret"},
    {"NamesWithoutCase", "sysoption", "PASSWORD", "secret"},
    {"FirstKeyWins", "SysOption", "PolicePortNo", "abc"},
    {"CommentIsNoKey", "SysOption", "Commented", "fallback"},
    {"CommentAsKeyName", "SysOption", ";Commented", "fallback"},
    {"LineWithoutEqualsIgnored", "SysOption", "a line without an equals sign", "fallback"},
    {"EmptyValueIsEmpty", "SysOption", "Empty", ""},
    {"ValueKeepsLaterEqualsSigns", "SysOption", "Hash", "$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA"},
    {"SectionAndKeyTrimmed", "DoorlockOption", "PortName", "COM3"},
    {"FirstSectionWins", "SysOption", "ScanPortNo", "fallback"},
    {"MissingSection", "Missing", "Password", "fallback"},
    {"KeyOfOtherSection", "DoorlockOption", "Password", "fallback"},
};

// WithParamInterface adds only the parameter. TestWithParam would bring in testing::Test a second
// time, next to the one from the fixture.
class IniRead : public IniFileTest, public testing::WithParamInterface<TReadCase> {};

TEST_P(IniRead, CrLfFile) {
  const TIniFile ini = WithText(SampleText);
  EXPECT_EQ(ini.ReadString(GetParam().Section, GetParam().Key, "fallback"), GetParam().Expected);
}

TEST_P(IniRead, LfFile) {
  std::string text = SampleText;
  // Erases one character, the carriage return, and leaves the line feed. Each pass removes one
  // pair, so the loop ends when none is left.
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  const TIniFile ini = WithText(text);
  EXPECT_EQ(ini.ReadString(GetParam().Section, GetParam().Key, "fallback"), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Sample, IniRead, testing::ValuesIn(ReadCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(IniFileTest, MissingFileReadsAsEmptyAndIsNotCreated) {
  const TIniFile ini(FileName());
  EXPECT_EQ(ini.ReadString("SysOption", "Password", "qorvex"), "qorvex");
  EXPECT_EQ(ini.ReadInteger("SysOption", "PolicePortNo", 8885), 8885);
  EXPECT_FALSE(ini.ReadBool("DoorlockOption", "UseNativeDoorlockDb", false));
  // Neither building the object nor reading from it may create the file.
  EXPECT_FALSE(fs::exists(FileName()));
}

TEST_F(IniFileTest, ByteAfterALeadByteIsComparedAsItStands) {
  // "\xD6p" and "\xD6P" are two different Chinese characters, not one name in two cases.
  const TIniFile ini = WithText("[\xD6\xD0]\r\n\xD6p=1\r\n");
  // The second byte, 0x70 or 0x50, is also the ASCII code of p or P. Folding case byte by byte
  // would make the two names equal, so the comparison has to step over both bytes of a character
  // together.
  EXPECT_EQ(ini.ReadString("\xD6\xD0", "\xD6p", "none"), "1");
  EXPECT_EQ(ini.ReadString("\xD6\xD0", "\xD6P", "none"), "none");
}

struct TIntegerCase {
  const char* Value;
  int32_t Expected;
};

// Differs from every number expected in the table below, so a result of 77 can only be the
// default.
constexpr int32_t Fallback = 77;

// Both 0x and $ start a hexadecimal number: 22B6 is 8192 + 512 + 176 + 6 = 8886. A sign may stand
// before the prefix, so -0x10 is -16. The whole value must be a number: "12abc" gives the default,
// not 12. Out of range gives the default too, without wrapping: 0xFFFFFFFF is not read as -1.
const TIntegerCase IntegerCases[] = {
    {"8885", 8885},           {"abc", Fallback},          {"0x22B6", 8886},      {"0X22b6", 8886},
    {"$22B6", 8886},          {" 12", 12},                {"-5", -5},            {"+7", 7},
    {"-0x10", -16},           {"12abc", Fallback},        {"", Fallback},        {"0x", Fallback},
    {"$", Fallback},          {"-", Fallback},            {"1 2", Fallback},     {"0x1G", Fallback},
    {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN}, {"2147483648", Fallback}, {"-2147483649", Fallback},
    {"0xFFFFFFFF", Fallback}, {"99999999999999999999999", Fallback}, {"1.5", Fallback}, {"0", 0},
};

class IniReadInteger : public IniFileTest, public testing::WithParamInterface<TIntegerCase> {};

TEST_P(IniReadInteger, ParsesAsWindowsDoes) {
  const TIniFile ini = WithText(std::string("[SysOption]\r\nPolicePortNo=") + GetParam().Value + "\r\n");
  EXPECT_EQ(ini.ReadInteger("SysOption", "PolicePortNo", Fallback), GetParam().Expected) << GetParam().Value;
}

INSTANTIATE_TEST_SUITE_P(Values, IniReadInteger, testing::ValuesIn(IntegerCases));

struct TBoolCase {
  const char* Value;
  bool WhenFallbackFalse;
  bool WhenFallbackTrue;
};

// The value is read as an integer and anything but zero is true, so "2" and "-1" are true. Text
// that is no integer gives the default, and that includes the word "true".
const TBoolCase BoolCases[] = {
    {"1", true, true}, {"0", false, false}, {"2", true, true},    {"-1", true, true},
    {"0x0", false, false}, {"yes", false, true}, {"", false, true}, {"true", false, true},
};

class IniReadBool : public IniFileTest, public testing::WithParamInterface<TBoolCase> {};

// Asking with both defaults tells a value that was really read from one that fell back: "0" gives
// false twice, while "yes" follows the default.
TEST_P(IniReadBool, ReadsAsInteger) {
  const TIniFile ini = WithText(std::string("[DoorlockOption]\r\nUseNativeDoorlockDb=") + GetParam().Value + "\r\n");
  EXPECT_EQ(ini.ReadBool("DoorlockOption", "UseNativeDoorlockDb", false), GetParam().WhenFallbackFalse);
  EXPECT_EQ(ini.ReadBool("DoorlockOption", "UseNativeDoorlockDb", true), GetParam().WhenFallbackTrue);
}

INSTANTIATE_TEST_SUITE_P(Values, IniReadBool, testing::ValuesIn(BoolCases));

// ---- writing ----

struct TWriteCase {
  const char* Name;
  // An empty string means that no file is made beforehand, so the case starts from a missing one.
  const char* Before;
  const char* Section;
  const char* Key;
  const char* Value;
  // The whole file byte for byte, which also shows that lines not concerned are kept.
  const char* After;
};

// A replaced line is rebuilt as key=value in the caller's spelling: writing "Y" over "y=2" gives
// "Y=9", while the header [A] stays although "a" was asked for. A new key goes before the blank
// lines that end its section. A new section gets one blank line before it, unless one is there or
// the file is empty. Saving turns all line ends into CRLF and ends an unfinished last line.
const TWriteCase WriteCases[] = {
    {"ReplaceWhereItStands", "[A]\r\nx=1\r\ny=2\r\n[B]\r\ny=3\r\n", "a", "Y", "9",
     "[A]\r\nx=1\r\nY=9\r\n[B]\r\ny=3\r\n"},
    {"ReplaceFirstOfTwo", "[A]\r\ny = 1\r\ny=2\r\n", "A", "y", "", "[A]\r\ny=\r\ny=2\r\n"},
    {"AddKeyBeforeTrailingBlankLines", "[A]\r\nx=1\r\n\r\n\r\n[B]\r\ny=3\r\n", "A", "z", "5",
     "[A]\r\nx=1\r\nz=5\r\n\r\n\r\n[B]\r\ny=3\r\n"},
    {"AddKeyToLastSection", "[A]\r\nx=1\r\n[B]\r\ny=3", "B", "z", "5", "[A]\r\nx=1\r\n[B]\r\ny=3\r\nz=5\r\n"},
    {"AddKeyToEmptySection", "[A]\r\n\r\n[B]\r\n", "A", "z", "5", "[A]\r\nz=5\r\n\r\n[B]\r\n"},
    {"AddSectionAtEnd", "[A]\r\nx=1\r\n", "B", "k", "v", "[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n"},
    {"AddSectionAfterBlankLine", "[A]\r\nx=1\r\n\r\n", "B", "k", "v", "[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n"},
    {"NewFile", "", "SysOption", "PolicePortNo", "8885", "[SysOption]\r\nPolicePortNo=8885\r\n"},
    {"CommentsAndOddLinesKept", "; head\n[A]\n  x = 1 \n;x=old\nodd line\n\n[B]\r\nx=2\n", "A", "x", "7",
     "; head\r\n[A]\r\nx=7\r\n;x=old\r\nodd line\r\n\r\n[B]\r\nx=2\r\n"},
    {"CommentedKeyIsNotReplaced", "[A]\r\n;k=1\r\n", "A", "k", "2", "[A]\r\n;k=1\r\nk=2\r\n"},
    {"ChineseValueKeptByteForByte", "[DoorlockOption]\r\nPortName=COM1\r\n", "DoorlockOption", "PortName",
     "\xB4\xAE\xBF\xDA", "[DoorlockOption]\r\nPortName=\xB4\xAE\xBF\xDA\r\n"},
    {"BlanksAroundNamesFindTheKey", "[A]\r\nk=1\r\n", " A\t", "\tk ", "2", "[A]\r\nk=2\r\n"},
    {"BlanksAroundNewNamesDropped", "", " B ", " k ", "v", "[B]\r\nk=v\r\n"},
};

class IniWrite : public IniFileTest, public testing::WithParamInterface<TWriteCase> {};

TEST_P(IniWrite, WritesTheFile) {
  if (*GetParam().Before != '\0') WriteFileBytes(FileName(), GetParam().Before);
  TIniFile ini(FileName());
  ini.WriteString(GetParam().Section, GetParam().Key, GetParam().Value);
  ini.UpdateFile();
  EXPECT_EQ(ReadFileBytes(FileName()), GetParam().After);
  // A second object reads from disk, so the value cannot come from the memory of the one that
  // wrote it.
  EXPECT_EQ(TIniFile(FileName()).ReadString(GetParam().Section, GetParam().Key, "fallback"), GetParam().Value);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Option.ini"});  // no temporary file left
}

INSTANTIATE_TEST_SUITE_P(Cases, IniWrite, testing::ValuesIn(WriteCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Two groups of settings are changed through one object and saved once. Keys not yet present go to
// the end of their own section, so PolicePortNo lands before [DoorlockOption] and not at the end
// of the file. Booleans are stored as 1 and 0.
TEST_F(IniFileTest, SettingsOfBothObjectsShareASection) {
  TIniFile ini = WithText("[SysOption]\r\nPassword=old\r\n[DoorlockOption]\r\nPortName=COM4\r\nDelayMinutes=3\r\n");
  ini.WriteString("SysOption", "Password", "new");
  ini.WriteInteger("SysOption", "PolicePortNo", -8885);
  ini.WriteInteger("DoorlockOption", "DelayMinutes", 10);
  ini.WriteBool("DoorlockOption", "UseNativeDoorlockDb", true);
  ini.WriteBool("DoorlockOption", "SaveDoorlockRecord", false);
  ini.UpdateFile();
  EXPECT_EQ(ReadFileBytes(FileName()),
            "[SysOption]\r\nPassword=new\r\nPolicePortNo=-8885\r\n"
            "[DoorlockOption]\r\nPortName=COM4\r\nDelayMinutes=10\r\nUseNativeDoorlockDb=1\r\nSaveDoorlockRecord=0\r\n");
  const TIniFile reread(FileName());
  EXPECT_EQ(reread.ReadInteger("SysOption", "PolicePortNo", 0), -8885);
  EXPECT_TRUE(reread.ReadBool("DoorlockOption", "UseNativeDoorlockDb", false));
  EXPECT_FALSE(reread.ReadBool("DoorlockOption", "SaveDoorlockRecord", true));
}

// A pending value is found under the same rules as one from disk, here with the key in another
// case.
TEST_F(IniFileTest, WritesAreReadBackBeforeUpdate) {
  TIniFile ini(FileName());
  ini.WriteInteger("SysOption", "ScanPortNo", 8881);
  EXPECT_EQ(ini.ReadInteger("SysOption", "scanportno", 0), 8881);
  EXPECT_FALSE(fs::exists(FileName()));
}

// Stored as given, such entries would change the file's structure: key "k=x" with value "v" would
// read back as key k with value "x=v", ";k" would become a comment, and "x\ny=1" would add a
// second key.
TEST_F(IniFileTest, EntriesThatCannotStandOnOneLineAreRefused) {
  const struct {
    const char* Section;
    const char* Key;
    const char* Value;
  } cases[] = {
      {"A", "k", "two\r\nlines"}, {"A", "k", "x\ny=1"}, {"A\n", "k", "v"},  {"A]", "k", "v"}, {"A", "k=x", "v"},
      {"A", "", "v"},             {"A", "  ", "v"},     {"A", ";k", "v"},   {"A", "[k]", "v"}, {"A", "k\r", "v"},
  };
  TIniFile ini = WithText("[A]\r\nk=1\r\n");
  // WriteString itself must throw, not the later UpdateFile, so a bad entry is reported where it
  // is made.
  for (const auto& entry : cases)
    EXPECT_THROW(ini.WriteString(entry.Section, entry.Key, entry.Value), std::invalid_argument) << entry.Key;
  // Saving after the refusals shows that none of them left a partial edit in the object.
  ini.UpdateFile();
  EXPECT_EQ(ReadFileBytes(FileName()), "[A]\r\nk=1\r\n");
}

// File modes and symbolic links: Linux's.
#ifndef _WIN32
// Option.ini may hold the administrator password's hash: a new one is its owner's only.
TEST_F(IniFileTest, NewFileIsTheOwnersOnlyWhateverTheUmask) {
  // A umask of 0 would expose a mode that is too wide at creation. 0277 does the reverse: 0600
  // asked for at creation would come out as 0400, so the mode must not depend on the umask. The
  // loop variable hides the function of the same name, hence the calls as ::umask.
  for (const mode_t umask : {mode_t{0}, mode_t{0022}, mode_t{0277}}) {
    // Each round needs a new file, because an existing one keeps its mode.
    fs::remove(FileName());
    // The mask belongs to the whole process, so it is put back as soon as the file is saved and
    // before anything is checked.
    const mode_t mask = ::umask(umask);
    TIniFile ini(FileName());
    ini.WriteString("A", "k", "v");
    ini.UpdateFile();
    ::umask(mask);
    EXPECT_EQ(fs::status(FileName()).permissions(), fs::perms(0600)) << "umask " << umask;
  }
}

TEST_F(IniFileTest, ExistingFileKeepsItsMode) {
  TIniFile ini = WithText("[A]\r\nk=1\r\n");
  fs::permissions(FileName(), fs::perms(0600));
  ini.WriteString("A", "k", "2");
  ini.UpdateFile();
  EXPECT_EQ(fs::status(FileName()).permissions(), fs::perms(0600));
  EXPECT_EQ(ReadFileBytes(FileName()), "[A]\r\nk=2\r\n");
}

TEST_F(IniFileTest, SymbolicLinkStaysALink) {
  const fs::path real = folder_ / "real.ini";
  WriteFileBytes(real, "[A]\r\nk=1\r\n");
  fs::create_symlink(real, FileName());
  TIniFile ini(FileName());
  ini.WriteString("A", "k", "2");
  ini.UpdateFile();
  // Renaming a new file onto the link's own name would replace the link with a plain file and
  // leave real.ini with the old value; the save has to go to the link's target.
  EXPECT_TRUE(fs::is_symlink(FileName()));
  EXPECT_EQ(ReadFileBytes(real), "[A]\r\nk=2\r\n");
}

#endif

// ---- failures ----

// Writes one key and expects the exact error; the file must still hold what it held.
void ExpectRefused(TIniFile& ini) {
  // Gives UpdateFile something to save. The edit stays in the object afterwards, so callers
  // compare the disk and not the object's values.
  ini.WriteString("SysOption", "Password", "new");
  try {
    ini.UpdateFile();
    // FAIL records the failure and returns from this helper only; the calling test goes on,
    // including the lines that restore permissions.
    FAIL() << "UpdateFile did not fail";
  } catch (const EIniFileError& error) {
    EXPECT_EQ(std::string(error.what()), "Unable to write to " + ini.FileName());
  }
}

TEST_F(IniFileTest, ReadOnlyFileIsRefused) {
  const std::string before = "; mine\r\n[SysOption]\r\nPassword=old\r\n";
  TIniFile ini = WithText(before);
  // Replacing a file by renaming needs write permission on the folder, not on the file, so on
  // Linux this mode alone would not stop it. There is no skip for root either: the refusal is
  // expected whatever the user may do.
  fs::permissions(FileName(), fs::perms(0444));
  ExpectRefused(ini);
  EXPECT_EQ(ReadFileBytes(FileName()), before);
  EXPECT_EQ(fs::status(FileName()).permissions(), fs::perms(0444));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Option.ini"});
}

#ifndef _WIN32
TEST_F(IniFileTest, ReadOnlyFolderIsRefused) {
  const std::string before = "[SysOption]\r\nPassword=old\r\n";
  TIniFile ini = WithText(before);
  // Without write permission on the folder no new entry can be made in it, while the file itself
  // stays writable.
  fs::permissions(folder_.Path(), fs::perms(0555));
  if (!PermissionsBindUs(folder_.Path())) {
    // GTEST_SKIP returns at once, so the folder is made writable again first.
    fs::permissions(folder_.Path(), fs::perms(0755));
    GTEST_SKIP() << "this user writes into read-only folders; see the missing-folder and directory cases";
  }
  ExpectRefused(ini);
  // Restored before the checks, so that the folder can be emptied whatever they find.
  fs::permissions(folder_.Path(), fs::perms(0755));
  EXPECT_EQ(ReadFileBytes(FileName()), before);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Option.ini"});
}

#endif

TEST_F(IniFileTest, MissingFolderIsRefused) {
  TIniFile ini((folder_ / "gone" / "Option.ini").string());
  ExpectRefused(ini);
  // Saving does not create missing folders, not even as a side effect of failing.
  EXPECT_FALSE(fs::exists(folder_ / "gone"));
}

TEST_F(IniFileTest, DirectoryInTheFilesPlaceIsRefused) {
  fs::create_directory(FileName());
  TIniFile ini(FileName());
  ExpectRefused(ini);
  EXPECT_TRUE(fs::is_directory(FileName()));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Option.ini"});
}

// FIFOs and read permission: Linux's.
#ifndef _WIN32
// A FIFO nobody writes to: reading it neither waits for a writer nor takes it for settings.
TEST_F(IniFileTest, FifoInTheFilesPlaceReadsAsMissingAndIsRefused) {
  ASSERT_EQ(::mkfifo(FileName().c_str(), 0600), 0);
  TIniFile ini(FileName());
  EXPECT_EQ(ini.ReadInteger("SysOption", "PolicePortNo", 8885), 8885);
  ExpectRefused(ini);
  // The FIFO must still be there: a save that renamed a regular file into its place would have
  // removed it.
  EXPECT_TRUE(fs::is_fifo(FileName()));
}

TEST_F(IniFileTest, UnreadableFileIsNeverOverwritten) {
  const std::string before = "[SysOption]\r\nPassword=old\r\nPolicePortNo=9000\r\n";
  WriteFileBytes(FileName(), before);
  // The file can be written but not read. Saving would then start from nothing and drop
  // PolicePortNo=9000, which is why a failed read must block the update.
  fs::permissions(FileName(), fs::perms(0200));
  if (::access(FileName().c_str(), R_OK) == 0) GTEST_SKIP() << "this user reads files without read permission";
  TIniFile ini(FileName());
  ExpectRefused(ini);
  // Readable again, so that the test itself can compare the content.
  fs::permissions(FileName(), fs::perms(0600));
  EXPECT_EQ(ReadFileBytes(FileName()), before);
}

#endif

}  // namespace
