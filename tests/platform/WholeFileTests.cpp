#include "platform/WholeFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> FileNames(const TTempFolder& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.Path())) names.insert(entry.path().filename().string());
  return names;
}

// A temporary file that a program killed while writing encoder.txt left behind goes with the
// next replacement; other files beside it stay.
TEST(WholeFile, ReplacementRemovesTemporaryFilesThatAKilledWriterLeft) {
  TTempFolder folder;
  for (const char* name : {"encoder.txt.tmp4159-1345", "encoder.txt.tmp1-0"}) WriteFileBytes(folder / name, "Last");
  const std::set<std::string> kept = {"encoder.txt.tmp",        "encoder.txt.tmpx1-2", "encoder.txt.tmp12",
                                      "encoder.txt.tmp1-2.bak", "member.txt.tmp1-2",   "encoder.txt.bak"};
  for (const std::string& name : kept) WriteFileBytes(folder / name, "kept");

  ASSERT_TRUE(ReplaceFileWhole((folder / "encoder.txt").string(), "CardNo=1\n"));

  std::set<std::string> expected = kept;
  expected.insert("encoder.txt");
  EXPECT_EQ(FileNames(folder), expected);
  EXPECT_EQ(ReadFileBytes(folder / "encoder.txt"), "CardNo=1\n");
}

// A writer that is still at work holds its temporary file locked: that one stays.
TEST(WholeFile, TemporaryFileOfAWriterAtWorkStays) {
  TTempFolder folder;
  const fs::path busy = folder / "Option.ini.tmp77-3";
  WriteFileBytes(busy, "half");
  const int fd = ::open(busy.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);

  ASSERT_TRUE(ReplaceFileWhole((folder / "Option.ini").string(), "[SysOption]\n"));
  EXPECT_EQ(ReadFileBytes(busy), "half");
  ::close(fd);

  ASSERT_TRUE(ReplaceFileWhole((folder / "Option.ini").string(), "[SysOption]\n"));
  EXPECT_EQ(FileNames(folder), std::set<std::string>{"Option.ini"});
}

}  // namespace
