// Every writer of files makes a new file for its owner only, whatever the umask, and leaves the
// mode of a file that is there as it is.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "TempFolder.h"
#include "common/OwnerOnlyFile.h"
#include "platform/AppendFile.h"
#include "platform/DeviceTextFiles.h"
#include "platform/WholeFile.h"

namespace {

namespace fs = std::filesystem;

struct TWriterCase {
  const char* Name;
  std::function<bool(const std::string& file)> Write;
};

class OwnerOnlyWriters : public testing::TestWithParam<TWriterCase> {};

TEST_P(OwnerOnlyWriters, MakeANewFileForItsOwnerOnlyWhateverTheUmask) {
  for (const mode_t umask : {mode_t{0}, mode_t{0022}, mode_t{0277}}) {
    TTempFolder folder;
    const std::string file = (folder / "file").string();
    const mode_t before = ::umask(umask);
    const bool written = GetParam().Write(file);
    ::umask(before);
    ASSERT_TRUE(written) << "umask " << umask;
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0600)) << "umask " << umask;
  }
}

TEST_P(OwnerOnlyWriters, KeepTheModeOfAFileThatIsThere) {
  TTempFolder folder;
  const std::string file = (folder / "file").string();
  WriteFileBytes(file, "A=1\n");
  fs::permissions(file, fs::perms(0640));
  const mode_t before = ::umask(0);
  const bool written = GetParam().Write(file);
  ::umask(before);
  ASSERT_TRUE(written);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OwnerOnlyWriters,
    testing::Values(
        // The log and every append.
        TWriterCase{"Append", [](const std::string& file) { return AppendToFile(file, "entry\r\n"); }},
        // Option.ini and the virtual devices' files, through a temporary file.
        TWriterCase{"ReplaceWhole", [](const std::string& file) { return ReplaceFileWhole(file, "[A]\r\n"); }},
        TWriterCase{"DeviceFile",
                    [](const std::string& file) {
                      WriteKeyValueFile(file, {{"CardNo", "1"}});
                      return true;
                    }},
        TWriterCase{"Journal", [](const std::string& file) { return AppendJournalLine(file, {"ReadCard", "1"}); }},
        // The card photo and the scan images.
        TWriterCase{"WholeImage", [](const std::string& file) { return WriteOwnerOnlyFile(file, "BM", false); }},
        TWriterCase{"AppendedText", [](const std::string& file) { return WriteOwnerOnlyFile(file, "1\n", true); }}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
