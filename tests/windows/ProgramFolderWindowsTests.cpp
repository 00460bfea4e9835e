#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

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
  };
  for (const auto& c : cases) {
    const TScopedLocalAppData base(c.Base);
    EXPECT_EQ(DataFolderOf(c.Program), c.Expected) << c.Base;
  }
}

TEST(ProgramFolderWindows, DataFolderWithoutLocalAppDataIsAnError) {
  const TScopedLocalAppData unset("");
  EXPECT_THROW(DataFolderOf("ZRD700KPolice"), EDataFolderError);
}

}  // namespace
