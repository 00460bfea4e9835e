#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "TempFolder.h"

namespace {

// CTest starts this program in its own folder.
TEST(ProgramFolderWindows, IsTheFolderOfThisProgramWithABackslash) {
  const std::string expected = std::filesystem::current_path().string() + "\\";
  EXPECT_EQ(ProgramFileFolder(), expected);
  EXPECT_EQ(ProgramFolder(), expected);
}

// Sets or unsets LOCALAPPDATA for one test and puts it back afterwards.
class TScopedLocalAppData {
 public:
  explicit TScopedLocalAppData(const std::string& value) {
    if (const char* old = std::getenv("LOCALAPPDATA")) old_ = old;
    _putenv_s("LOCALAPPDATA", value.c_str());
  }
  ~TScopedLocalAppData() { _putenv_s("LOCALAPPDATA", old_ ? old_->c_str() : ""); }
  TScopedLocalAppData(const TScopedLocalAppData&) = delete;
  TScopedLocalAppData& operator=(const TScopedLocalAppData&) = delete;

 private:
  std::optional<std::string> old_;
};

TEST(ProgramFolderWindows, DataFolderIsPerUserAndProgramUnderLocalAppData) {
  struct {
    const char* Base;
    const char* Program;
    const char* Expected;
  } const cases[] = {
      {"C:\\Users\\desk\\AppData\\Local", "ZRD700KPolice", "C:\\Users\\desk\\AppData\\Local\\zrd700k\\police\\"},
      {"C:\\Users\\desk\\AppData\\Local\\", "ZRD700KDoorlock", "C:\\Users\\desk\\AppData\\Local\\zrd700k\\doorlock\\"},
      {"D:\\data", "ZRD700KMember", "D:\\data\\zrd700k\\member\\"},
      {"D:\\", "ZRD700KPolice", "D:\\zrd700k\\police\\"},
      {"D:/data//", "ZRD700KPolice", "D:/data\\zrd700k\\police\\"},
      {"\\\\server\\users\\desk", "ZRD700KPolice", "\\\\server\\users\\desk\\zrd700k\\police\\"},
  };
  for (const auto& c : cases) {
    const TScopedLocalAppData base(c.Base);
    EXPECT_EQ(DataFolderOf(c.Program), c.Expected) << c.Base;
  }
}

// A relative folder would put the data wherever the program happens to run.
TEST(ProgramFolderWindows, DataFolderWithoutAnAbsoluteLocalAppDataIsAnError) {
  for (const char* base : {"", "AppData\\Local", "C:AppData", "\\Users\\desk"}) {
    const TScopedLocalAppData local(base);
    EXPECT_THROW(DataFolderOf("ZRD700KPolice"), EDataFolderError) << base;
  }
}

// The first start makes zrd700k\<program>\ and copies the seed files it lacks; a later start keeps
// what the user changed there.
TEST(ProgramFolderWindows, DataFolderIsMadeAndSeededWithoutReplacingAnything) {
  TTempFolder temp;
  const std::filesystem::path seeds = temp / "program";
  std::filesystem::create_directory(seeds);
  WriteFileBytes(seeds / "Client.mdb", "empty store");
  WriteFileBytes(seeds / "card.txt", "Name=sample\n");
  const std::string dataFolder = (temp / "local" / "zrd700k" / "police").string() + "\\";
  std::filesystem::create_directory(temp / "local");

  PrepareDataFolder(dataFolder, seeds.string() + "\\");
  EXPECT_EQ(ReadFileBytes(dataFolder + "Client.mdb"), "empty store");
  EXPECT_EQ(ReadFileBytes(dataFolder + "card.txt"), "Name=sample\n");
  EXPECT_FALSE(std::filesystem::exists(dataFolder + "member.txt")) << "a seed the program folder lacks";

  WriteFileBytes(dataFolder + "card.txt", "Name=changed\n");
  WriteFileBytes(seeds / "member.txt", "CardNo=1\n");
  PrepareDataFolder(dataFolder, seeds.string() + "\\");
  EXPECT_EQ(ReadFileBytes(dataFolder + "card.txt"), "Name=changed\n");
  EXPECT_EQ(ReadFileBytes(dataFolder + "member.txt"), "CardNo=1\n");
  for (const auto& entry : std::filesystem::directory_iterator(dataFolder))
    EXPECT_NE(entry.path().extension(), ".seed") << "a staged copy left behind";
}

// A data folder whose place is taken by a file cannot be made: an error, not a start on a guess.
TEST(ProgramFolderWindows, DataFolderThatCannotBeMadeIsAnError) {
  TTempFolder temp;
  WriteFileBytes(temp / "zrd700k", "a file, not a folder");
  EXPECT_ANY_THROW(PrepareDataFolder((temp / "zrd700k" / "police").string() + "\\", temp.Folder()));
}

}  // namespace
