// ZRD_ReloadScanner: the engine is loaded and bound again from the adapter's folder, so a reader
// that refused to start, an engine that was missing and an engine file replaced on disk serve
// again without reloading the adapter; the other exports keep their rules until then.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AdapterUnderTest.h"

using testing::ElementsAre;

namespace {

// Puts another engine file where the adapter looks for it, as an installer does: the old file is
// moved aside, not overwritten, since the adapter may still have it loaded (Windows refuses to
// overwrite a loaded library, and Linux would change the mapped code under it).
void ReplaceEngine(const TAdapterUnderTest& adapter, EEngine engine) {
  static int replaced = 0;
  std::filesystem::rename(adapter.EngineFile(), adapter.EngineFile().string() + ".old" + std::to_string(++replaced));
  std::filesystem::copy_file(EngineFileOf(engine), adapter.EngineFile());
}

// A read through the adapter after a start; the name on the card, or "" when either call failed.
std::string ReadName(const TAdapterUnderTest& adapter) {
  IdCardInfo info{};
  if (adapter.InitScanner() != 0 || adapter.ReadCard(&info) != 0) return "";
  return info.Name;
}

// Only on Linux does an adapter without its engine stay loaded (in a program that loads it
// itself); on Windows loading it fails.
#ifndef _WIN32
TEST(ScannerReload, EngineMissingAtStartServesOnceItIsThere) {
  TAdapterUnderTest adapter(EEngine::None);
  adapter.Load();
  EXPECT_EQ(adapter.ReloadScanner(), 1);
  EXPECT_EQ(ReadName(adapter), "");

  std::filesystem::copy_file(EngineFileOf(EEngine::Fake), adapter.EngineFile());
  adapter.SetEngineFile("block.txt", "0=name\n");
  EXPECT_EQ(adapter.InitScanner(), 1) << "the engine is loaded only by a reload";
  EXPECT_EQ(adapter.ReloadScanner(), 0);
  EXPECT_EQ(ReadName(adapter), "name");
}
#endif

// The scripted engine, loaded, with a card named "name".
class ScannerReloadOfTheFake : public testing::Test {
 protected:
  void SetUp() override {
    adapter.Load();
    adapter.SetEngineFile("block.txt", "0=name\n");
  }

  TAdapterUnderTest adapter{EEngine::Fake};
};

TEST_F(ScannerReloadOfTheFake, ARefusedStartStaysFailedUntilTheReload) {
  adapter.SetEngineFile("load-result", "7");
  EXPECT_EQ(adapter.InitScanner(), 1);

  adapter.SetEngineFile("load-result", "0");
  EXPECT_EQ(ReadName(adapter), "");
  EXPECT_EQ(adapter.ReloadScanner(), 0);
  EXPECT_EQ(ReadName(adapter), "name");
  EXPECT_THAT(adapter.EngineCalls(),
              ElementsAre("lLoadIdcardLibrary", "unloaded", "lLoadIdcardLibrary", "lReadRFID image.bmp"));
}

TEST_F(ScannerReloadOfTheFake, AHeldEngineIsReleasedFirstAndMustBeStartedAgain) {
  ASSERT_EQ(adapter.InitScanner(), 0);

  EXPECT_EQ(adapter.ReloadScanner(), 0);
  IdCardInfo info{};
  EXPECT_EQ(adapter.ReadCard(&info), 1) << "the reloaded engine has not been started";
  EXPECT_THAT(adapter.EngineCalls(), ElementsAre("lLoadIdcardLibrary", "unloaded"));
}

TEST_F(ScannerReloadOfTheFake, AfterUninScannerTheEngineComesBack) {
  EXPECT_EQ(adapter.UninScanner(), 1);
  EXPECT_EQ(adapter.InitScanner(), 1);

  EXPECT_EQ(adapter.ReloadScanner(), 0);
  EXPECT_EQ(adapter.InitScanner(), 0);
}

TEST(ScannerReload, AnEngineReplacedOnDiskIsTheOneLoaded) {
  TAdapterUnderTest adapter(EEngine::Virtual);
  adapter.Load();
  adapter.SetEngineFile("card.txt", "Name=virtual\n");
  adapter.SetEngineFile("block.txt", "0=scripted\n");
  ASSERT_EQ(ReadName(adapter), "virtual");

  ReplaceEngine(adapter, EEngine::Fake);
  EXPECT_EQ(ReadName(adapter), "virtual") << "the loaded engine serves until the reload";
  EXPECT_EQ(adapter.ReloadScanner(), 0);
  EXPECT_EQ(ReadName(adapter), "scripted");
}

TEST_F(ScannerReloadOfTheFake, AnEngineTakenAwayAndPutBackServesAgain) {
  std::filesystem::rename(adapter.EngineFile(), adapter.EngineFile().string() + ".away");
  EXPECT_EQ(adapter.ReloadScanner(), 1);
  EXPECT_EQ(ReadName(adapter), "");

  std::filesystem::copy_file(EngineFileOf(EEngine::Fake), adapter.EngineFile());
  EXPECT_EQ(adapter.ReloadScanner(), 0);
  EXPECT_EQ(ReadName(adapter), "name");
}

TEST_F(ScannerReloadOfTheFake, AnIncompleteReplacementLeavesNoEngineUntilAGoodOne) {
  ReplaceEngine(adapter, EEngine::FakeWithoutVidPidSN);
  EXPECT_EQ(adapter.ReloadScanner(), 1);
  EXPECT_EQ(ReadName(adapter), "");
  EXPECT_EQ(adapter.Calibration562(1, 2, 3, 4, 5, 6), 1) << "no engine is called";

  ReplaceEngine(adapter, EEngine::Fake);
  EXPECT_EQ(adapter.ReloadScanner(), 0);
  EXPECT_EQ(ReadName(adapter), "name");
  // The incomplete engine was released without a call into it.
  EXPECT_THAT(adapter.EngineCalls(), ElementsAre("unloaded", "unloaded", "lLoadIdcardLibrary", "lReadRFID image.bmp"));
}

}  // namespace
