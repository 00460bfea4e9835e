// The member key file on Windows: read only when its access list gives it to this user alone.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "TempFolder.h"
#include "member/PcscKeyFileUnit.h"
#include "platform/FileIdentity.h"

namespace {

TEST(PcscKeyFileWindows, NoFileGivesTheFactoryKey) {
  const TTempFolder folder;
  const TMemberKey key = ReadMemberKey(folder.Folder());
  EXPECT_FALSE(key.FromFile);
  EXPECT_EQ(key.Key, FactoryKey);
}

TEST(PcscKeyFileWindows, AKeyFileOfThisUserAloneGivesItsKey) {
  const TTempFolder folder;
  const std::string path = (folder / MemberKeyFileName).string();
  ASSERT_TRUE(MakeOwnerOnlyFile(path));
  std::ofstream(path, std::ios::binary | std::ios::app) << "A0B1C2D3E4F5\r\n";
  const TMemberKey key = ReadMemberKey(folder.Folder());
  EXPECT_TRUE(key.FromFile);
  EXPECT_EQ(key.Key, (TMifareKey{0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5}));
}

// Made as any program makes a file, it takes its folder's list, which lets others read it.
TEST(PcscKeyFileWindows, AKeyFileOthersMayReadIsRefusedWithoutShowingItsContents) {
  const TTempFolder folder;
  std::ofstream(folder / MemberKeyFileName, std::ios::binary) << "A0B1C2D3E4F5";
  try {
    ReadMemberKey(folder.Folder());
    ADD_FAILURE() << "the key file was read";
  } catch (const EMemberKeyError& error) {
    const std::string what = error.what();
    EXPECT_NE(what.find("refused until only its owner may read it"), std::string::npos) << what;
    EXPECT_EQ(what.find("A0B1"), std::string::npos) << what;
  }
}

TEST(PcscKeyFileWindows, ATooLargeFileIsNoKeyFile) {
  const TTempFolder folder;
  const std::string path = (folder / MemberKeyFileName).string();
  ASSERT_TRUE(MakeOwnerOnlyFile(path));
  std::ofstream(path, std::ios::binary | std::ios::app) << std::string(100, '0');
  EXPECT_THROW(ReadMemberKey(folder.Folder()), EMemberKeyError);
}

}  // namespace
