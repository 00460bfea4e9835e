// Eight threads reading cards and scanning documents through one adapter at once: each call is
// served whole, one after another, and the engine is never entered twice at the same time, also
// while another thread loads the engine again and again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "AdapterUnderTest.h"

namespace {

TEST(AdapterConcurrency, EightThreadsReadAndScanOneCallAtATime) {
  constexpr int Threads = 8;
  constexpr int ReadsPerThread = 20;
  TAdapterUnderTest adapter(EEngine::Fake);
  adapter.SetEngineFile("block.txt", "0=name\n1176=11010119900101123X\n");
  adapter.SetEngineFile("photo.bin", PatternBytes(ZRD_ID_CARD_IMAGE_SIZE));
  adapter.Load();

  std::atomic<int> goodReads{0};
  std::atomic<int> goodScans{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < Threads; ++t)
    readers.emplace_back([&, t] {
      for (int i = 0; i < ReadsPerThread; ++i) {
        IdCardInfo info{};
        if (adapter.InitScanner() == 0 && adapter.ReadCard(&info) == 0 && std::string(info.Name) == "name" &&
            std::string(info.IdNumber) == "11010119900101123X")
          ++goodReads;
        ScanInfo scan{};
        if (adapter.Scan(5, 0, 0, &scan) == 0 && std::string(scan.DocNumber) == "11010119900101123X") ++goodScans;
        adapter.Calibration562(t, i, 0, 0, 0, 0);
      }
    });
  for (auto& reader : readers) reader.join();

  EXPECT_EQ(goodReads, Threads * ReadsPerThread);
  EXPECT_EQ(goodScans, Threads * ReadsPerThread);
  const auto calls = adapter.EngineCalls();
  EXPECT_THAT(calls, testing::Not(testing::Contains("overlap")));
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "lReadRFID image.bmp"), Threads * ReadsPerThread);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "lLoadIdcardLibrary"), Threads * ReadsPerThread);
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const std::string& call) { return call.starts_with("lScanAndRecogFile "); }),
            Threads * ReadsPerThread);
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const std::string& call) { return call.starts_with("lCalibrateScanner "); }),
            Threads * ReadsPerThread);
}

// A read that meets a reload between its start and its read fails (the reloaded engine is not
// started); none calls into a released engine or gets a half-filled record.
TEST(AdapterConcurrency, ReadsWhileTheEngineIsLoadedAgainFailOrSucceedWhole) {
  constexpr int Threads = 4;
  constexpr int ReadsPerThread = 40;
  TAdapterUnderTest adapter(EEngine::Fake);
  adapter.SetEngineFile("block.txt", "0=name\n1176=11010119900101123X\n");
  adapter.Load();

  std::atomic<int> goodReads{0};
  std::atomic<int> badResults{0};
  std::atomic<int> readersDone{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < Threads; ++t)
    readers.emplace_back([&] {
      for (int i = 0; i < ReadsPerThread; ++i) {
        IdCardInfo info{};
        const int32_t started = adapter.InitScanner();
        const int32_t read = adapter.ReadCard(&info);
        if (started > 1 || read > 1 || (read == 0 && (std::string(info.Name) != "name" ||
                                                     std::string(info.IdNumber) != "11010119900101123X")))
          ++badResults;
        if (read == 0) ++goodReads;
      }
      ++readersDone;
    });
  // Reloads for as long as the readers read, up to a bound that does not depend on the machine's
  // speed: on Windows each load of a library with the C++ runtime linked in takes a thread-local
  // storage slot for good, and a process has about a thousand.
  constexpr int MaxReloads = 200;
  int reloads = 0;
  int failedReloads = 0;
  while (readersDone < Threads && reloads < MaxReloads) {
    failedReloads += adapter.ReloadScanner();
    ++reloads;
  }
  for (auto& reader : readers) reader.join();

  EXPECT_EQ(failedReloads, 0);
  EXPECT_EQ(badResults, 0);
  const auto calls = adapter.EngineCalls();
  EXPECT_THAT(calls, testing::Not(testing::Contains("overlap")));
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "unloaded"), reloads);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "lReadRFID image.bmp"), goodReads);
  // The engine of the last reload serves.
  IdCardInfo info{};
  EXPECT_EQ(adapter.InitScanner(), 0);
  EXPECT_EQ(adapter.ReadCard(&info), 0);
}

}  // namespace
