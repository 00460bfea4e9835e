// Start-up of the adapter: finding and binding the engine beside it, and what a failure does to a
// program that links the adapter at load time and to one that loads it at run time. On Linux the
// failure ends a linked program with the adapter's message and leaves a dlopening one with an
// adapter whose exports all fail; on Windows the system refuses to start the linked program and
// refuses LoadLibrary.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

#include "AdapterUnderTest.h"
#include "LinkedHostRun.h"
#include "TempFolder.h"

using testing::HasSubstr;

namespace {

// Puts the linked host program, the adapter under the name the program asks for (its SONAME on
// Linux), and the engine into folders.
void CopyLinkedHost(const std::filesystem::path& folder) {
  std::filesystem::copy_file(LINKED_HOST_FILE, folder / LinkedHostFileName);
}
void CopyAdapter(const std::filesystem::path& folder) {
#ifdef _WIN32
  std::filesystem::copy_file(ADAPTER_FILE, folder / AdapterFileName);
#else
  std::filesystem::copy_file(ADAPTER_FILE, folder / "libZRD_700K.so.1");
#endif
}
void CopyEngine(EEngine engine, const std::filesystem::path& folder) {
  if (const char* source = EngineFileOf(engine)) std::filesystem::copy_file(source, folder / EngineFileName);
}

// The linked program did not start: on Windows the system says why, on Linux the adapter's message
// names the engine's path and what was wrong.
void ExpectNotStarted(const TLinkedHostRun& run, const std::string& enginePath, const std::string& alsoNamed) {
  EXPECT_EQ(run.Output, "");
#ifdef _WIN32
  EXPECT_NE(run.ExitStatus, 0);
  (void)enginePath;
  (void)alsoNamed;
#else
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_THAT(run.Errors, HasSubstr(enginePath));
  EXPECT_THAT(run.Errors, HasSubstr(alsoNamed));
#endif
}

struct TStartupFailureCase {
  const char* Label;
  EEngine Engine;
  const char* AlsoNamed;  // besides the engine's path
};
void PrintTo(const TStartupFailureCase& testCase, std::ostream* out) { *out << testCase.Label; }

class LinkedHostStartupFailure : public testing::TestWithParam<TStartupFailureCase> {};

TEST_P(LinkedHostStartupFailure, EndsTheProgramBeforeMainNamingWhatIsMissing) {
  TTempFolder folder;
  CopyLinkedHost(folder.Path());
  CopyAdapter(folder.Path());
  CopyEngine(GetParam().Engine, folder.Path());

  const TLinkedHostRun run = RunLinkedHost(folder / LinkedHostFileName, folder.Path(), {}, "init");

  ExpectNotStarted(run, folder.Path().string() + Separator + Separator + EngineFileName, GetParam().AlsoNamed);
}

INSTANTIATE_TEST_SUITE_P(Adapter, LinkedHostStartupFailure,
                         testing::Values(TStartupFailureCase{"EngineMissing", EEngine::None, "cannot load"},
                                         TStartupFailureCase{"EngineLacksGetVidPidSN", EEngine::FakeWithoutVidPidSN,
                                                             "lGetVidPidSN"}),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST(LinkedHostStartup, RunsWhenTheEngineIsComplete) {
  TTempFolder folder;
  CopyLinkedHost(folder.Path());
  CopyAdapter(folder.Path());
  CopyEngine(EEngine::Fake, folder.Path());

  const TLinkedHostRun run = RunLinkedHost(folder / LinkedHostFileName, folder.Path(), {}, "init read");

  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_EQ(run.Output, "init=0\nread=0\n");
  EXPECT_EQ(run.Errors, "");
}

TEST(LinkedHostStartup, DoesNotLookForTheEngineInTheProgramsFolder) {
  TTempFolder folder;
  const auto hostFolder = folder / "host";
  const auto libraryFolder = folder / "lib";
  std::filesystem::create_directory(hostFolder);
  std::filesystem::create_directory(libraryFolder);
  CopyLinkedHost(hostFolder);
  CopyEngine(EEngine::Fake, hostFolder);
  CopyAdapter(libraryFolder);

  const TLinkedHostRun run = RunLinkedHost(hostFolder / LinkedHostFileName, hostFolder, libraryFolder, "init");

  ExpectNotStarted(run, libraryFolder.string() + Separator + Separator + EngineFileName, "cannot load");
}

TEST(LinkedHostStartup, PhotoOfTheProgramsFolderIsDeletedNotTheAdapters) {
  TTempFolder folder;
  const auto hostFolder = folder / "host";
  const auto libraryFolder = folder / "lib";
  const auto workFolder = folder / "work";
  for (const auto& each : {hostFolder, libraryFolder, workFolder}) {
    std::filesystem::create_directory(each);
    WriteFileBytes(each / "image.bmp", "old photo");
  }
  CopyLinkedHost(hostFolder);
  CopyAdapter(libraryFolder);
  CopyEngine(EEngine::Fake, libraryFolder);

  // A read before any start fails, and deletes the photos all the same.
  const TLinkedHostRun run = RunLinkedHost(hostFolder / LinkedHostFileName, workFolder, libraryFolder, "read");

  EXPECT_EQ(run.Output, "read=1\n");
  EXPECT_FALSE(std::filesystem::exists(hostFolder / "image.bmp"));
  EXPECT_FALSE(std::filesystem::exists(workFolder / "image.bmp"));
  EXPECT_TRUE(std::filesystem::exists(libraryFolder / "image.bmp"));
}

struct TFolderLengthCase {
  const char* Label;
  size_t AdapterFolderLength;  // with the trailing separator
  size_t HostFolderLength;
  const char* Refusal;  // empty: the adapter starts
};
void PrintTo(const TFolderLengthCase& testCase, std::ostream* out) { *out << testCase.Label; }

class FolderLength : public testing::TestWithParam<TFolderLengthCase> {};

TEST_P(FolderLength, RefusesToStartWhenAComposedPathWouldNotFit) {
  TTempFolder folder;
  const auto base = std::filesystem::canonical(folder.Path());
  const auto libraryFolder = MakeFolderOfLength(base, 'a', GetParam().AdapterFolderLength);
  const auto hostFolder = MakeFolderOfLength(base, 'h', GetParam().HostFolderLength);
  CopyLinkedHost(hostFolder);
  CopyAdapter(libraryFolder);
  CopyEngine(EEngine::Fake, libraryFolder);

  const TLinkedHostRun run = RunLinkedHost(hostFolder / LinkedHostFileName, hostFolder, libraryFolder, "init");

  if (*GetParam().Refusal == '\0') {
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_EQ(run.Output, "init=0\n");
  } else {
    ExpectNotStarted(run, "", GetParam().Refusal);
  }
}

// The scan images (folder + separator + "image.bmp") allow 251 bytes, the program's photo 249, a
// folder 259. Windows cannot load a library from a folder of 260 bytes at all.
INSTANTIATE_TEST_SUITE_P(Adapter, FolderLength,
                         testing::Values(TFolderLengthCase{"LongestThatFit", 241, 239, ""},
                                         TFolderLengthCase{"AdapterFolderTooLongForScanImage", 242, 239,
                                                           "longer than 251 bytes"},
                                         TFolderLengthCase{"ProgramFolderTooLongForPhoto", 241, 240,
                                                           "longer than 249 bytes"}
#ifndef _WIN32
                                         ,
                                         TFolderLengthCase{"AdapterFolderTooLong", 260, 100, "longer than 259 bytes"}
#endif
                                         ),
                         [](const auto& info) { return std::string(info.param.Label); });

#ifdef _WIN32
class UnstartedAdapter : public testing::TestWithParam<EEngine> {};

TEST_P(UnstartedAdapter, CannotBeLoaded) {
  TAdapterUnderTest adapter(GetParam());
  EXPECT_THROW(adapter.Load(), std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(Adapter, UnstartedAdapter, testing::Values(EEngine::None, EEngine::FakeWithoutVidPidSN),
                         [](const auto& info) {
                           return std::string(info.param == EEngine::None ? "EngineMissing" : "EngineIncomplete");
                         });

TEST(AdapterStartup, ReleasesAnIncompleteEngineWithoutCallingIt) {
  TAdapterUnderTest adapter(EEngine::FakeWithoutVidPidSN);
  EXPECT_THROW(adapter.Load(), std::runtime_error);
  EXPECT_EQ(adapter.EngineCalls(), std::vector<std::string>{"unloaded"});
}
#else
class UnstartedAdapter : public testing::TestWithParam<EEngine> {};

TEST_P(UnstartedAdapter, StaysLoadedInADlopeningProgramWithEveryExportFailing) {
  TAdapterUnderTest adapter(GetParam());
  adapter.Load();
  IdCardInfo info;
  std::memset(&info, 0xAA, sizeof info);
  const IdCardInfo untouched = info;
  std::vector<uint8_t> photo(ZRD_ID_CARD_IMAGE_SIZE);
  ScanInfo scan;
  std::memset(&scan, 0xAA, sizeof scan);
  const ScanInfo untouchedScan = scan;
  char imageAPath[ZRD_SCAN_PATH_BUFFER_SIZE] = "";
  char imagePath[ZRD_SCAN_PATH_BUFFER_SIZE] = "";

  EXPECT_EQ(adapter.InitScanner(), 1);
  EXPECT_EQ(adapter.Init562(), 1);
  EXPECT_EQ(adapter.ReadCard(&info), 1);
  EXPECT_EQ(adapter.ReadIDCard562(&info), 1);
  EXPECT_EQ(adapter.GetIDCardImage(photo.data(), ZRD_ID_CARD_IMAGE_SIZE), 1);
  EXPECT_EQ(adapter.UninScanner(), 1);
  EXPECT_EQ(adapter.FreeScanner562(), 1);
  EXPECT_EQ(adapter.Scan(0, 0, 0, &scan), 1);
  EXPECT_EQ(adapter.ExecScan562(0, 0, 0, &scan), 1);
  EXPECT_EQ(adapter.GetScandImagePath(imageAPath, imagePath, ZRD_SCAN_PATH_BUFFER_SIZE), 1);
  EXPECT_EQ(adapter.Calibration562(1, 2, 3, 4, 5, 6), 1);
  EXPECT_EQ(std::memcmp(&info, &untouched, sizeof info), 0);
  EXPECT_EQ(std::memcmp(&scan, &untouchedScan, sizeof scan), 0);
  EXPECT_STREQ(imageAPath, "");
}

INSTANTIATE_TEST_SUITE_P(Adapter, UnstartedAdapter, testing::Values(EEngine::None, EEngine::FakeWithoutVidPidSN),
                         [](const auto& info) {
                           return std::string(info.param == EEngine::None ? "EngineMissing" : "EngineIncomplete");
                         });

TEST(AdapterStartup, ReleasesAnIncompleteEngineWithoutCallingIt) {
  TAdapterUnderTest adapter(EEngine::FakeWithoutVidPidSN);
  adapter.Load();
  EXPECT_EQ(adapter.EngineCalls(), std::vector<std::string>{"unloaded"});
}

#endif

}  // namespace
