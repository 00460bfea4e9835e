#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ProgramFolder, IsTheFolderOfThisTestProgram) {
  // TEST_PROGRAM_DIR: where the build put this test program.
  EXPECT_EQ(ProgramFolder(), std::filesystem::canonical(TEST_PROGRAM_DIR).string() + "/");
}

}  // namespace
