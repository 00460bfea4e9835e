// member.key: the key it gives, and the files refused, with messages that never show the key.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "TempFolder.h"
#include "member/PcscKeyFileUnit.h"

namespace {

// A missing file is a normal setup, not an error; FromFile lets a caller tell the default from a
// key that was configured.
TEST(PcscKeyFile, NoFileGivesTheFactoryKey) {
  const TTempFolder folder;
  const TMemberKey key = ReadMemberKey(folder.Folder());
  EXPECT_FALSE(key.FromFile);
  EXPECT_EQ(key.Key, FactoryKey);
}

struct TGoodCase {
  const char* Name;
  std::string Text;
};

class PcscGoodKeyFile : public ::testing::TestWithParam<TGoodCase> {};

TEST_P(PcscGoodKeyFile, GivesItsKey) {
  const TTempFolder folder;
  WriteFileBytes(folder / MemberKeyFileName, GetParam().Text);
  // The mode is set explicitly because a new file's permissions depend on the umask, and
  // ReadMemberKey refuses a key file that group or others may read.
  chmod((folder / MemberKeyFileName).c_str(), 0600);
  const TMemberKey key = ReadMemberKey(folder.Folder());
  EXPECT_TRUE(key.FromFile);
  // Two digits make one byte, so the twelve digits give six bytes; letter case, blanks and the
  // line end make no difference.
  EXPECT_EQ(key.Key, (TMifareKey{0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5}));
}

INSTANTIATE_TEST_SUITE_P(Texts, PcscGoodKeyFile,
                         ::testing::Values(TGoodCase{"upper_case", "A0B1C2D3E4F5"},
                                           TGoodCase{"lower_case_with_line_end", "a0b1c2d3e4f5\r\n"},
                                           TGoodCase{"blanks_around_and_between", "  A0 B1 C2 D3 E4 F5\n"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Text is the file's content, Mode its permissions, and Reason a part of the message that has to
// name the cause.
struct TRefusedCase {
  const char* Name;
  std::string Text;
  mode_t Mode;
  std::string Reason;
};

class PcscRefusedKeyFile : public ::testing::TestWithParam<TRefusedCase> {};

TEST_P(PcscRefusedKeyFile, IsRefusedWithoutShowingItsContents) {
  const TTempFolder folder;
  WriteFileBytes(folder / MemberKeyFileName, GetParam().Text);
  chmod((folder / MemberKeyFileName).c_str(), GetParam().Mode);
  try {
    ReadMemberKey(folder.Folder());
    // Reached only when nothing was thrown. FAIL returns from the test, so the handler below does
    // not run for it.
    FAIL() << "accepted";
  } catch (const EMemberKeyError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find(GetParam().Reason), std::string::npos) << message;
    EXPECT_EQ(message.find("A0B1"), std::string::npos) << message;
  }
}

// The permission cases hold a well-formed key, so the mode alone is the cause. Text of 24 digits
// is still judged as a key, while 104 bytes are refused with another message.
INSTANTIATE_TEST_SUITE_P(
    Files, PcscRefusedKeyFile,
    ::testing::Values(TRefusedCase{"others_may_read", "A0B1C2D3E4F5", 0644, "permissions 0644"},
                      TRefusedCase{"group_may_read", "A0B1C2D3E4F5", 0640, "permissions 0640"},
                      TRefusedCase{"group_may_write", "A0B1C2D3E4F5", 0620, "permissions 0620"},
                      TRefusedCase{"eleven_digits", "A0B1C2D3E4F", 0600, "twelve hexadecimal digits"},
                      TRefusedCase{"not_hexadecimal", "A0B1C2D3E4FG", 0600, "twelve hexadecimal digits"},
                      TRefusedCase{"too_long", "A0B1C2D3E4F5A0B1C2D3E4F5", 0600, "twelve hexadecimal digits"},
                      TRefusedCase{"far_too_large", std::string(100, 'A') + "A0B1", 0600, "not a key file"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A check that follows links sees a dangling link as no file. Falling back to the factory key
// would then hide that the configured key has gone.
TEST(PcscKeyFile, ALinkToNothingIsRefusedNotTakenForNoFile) {
  const TTempFolder folder;
  std::filesystem::create_symlink(folder / "moved.key", folder / MemberKeyFileName);
  try {
    ReadMemberKey(folder.Folder());
    FAIL() << "accepted";
  } catch (const EMemberKeyError& error) {
    EXPECT_NE(std::string(error.what()).find("member.key cannot be opened"), std::string::npos) << error.what();
  }
}

// A plain open of a FIFO for reading waits for a writer. None comes here, so a reader that did not
// guard against this would hang.
TEST(PcscKeyFile, AFifoInItsPlaceIsRefusedAtOnce) {
  const TTempFolder folder;
  ASSERT_EQ(mkfifo((folder / MemberKeyFileName).c_str(), 0600), 0);
  EXPECT_THROW(ReadMemberKey(folder.Folder()), EMemberKeyError);
}

}  // namespace
