#include "doorlock/BaseDoorlockUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

// A driver that counts how many of its operations run at the same moment. Its plain counters
// are also what ThreadSanitizer watches: without the device lock they would race.
class TOverlapDoorlock : public TBaseDoorlock {
 public:
  int MostInside = 0;
  int Calls = 0;

 protected:
  void DoShowOptions() override { Work(); }
  void DoOpenPort() override { Work(); }
  void DoBeep() override { Work(); }
  void DoClosePort() override { Work(); }
  bool DoIssueCard(const std::string&, const std::string&, const std::string&, const std::string&,
                   const std::string&, double, double, double, double, bool, int64_t& cardNo) override {
    Work();
    cardNo = Calls;
    return true;
  }
  bool DoReadCard(int64_t& cardNo) override {
    Work();
    cardNo = Calls;
    return true;
  }
  bool DoEraseCard() override {
    Work();
    return true;
  }

 private:
  void Work() {
    const int now = inside_.fetch_add(1) + 1;
    MostInside = std::max(MostInside, now);
    ++Calls;
    // Some work inside the call, so that an overlap would have room to show.
    for (int i = 0; i < 200; ++i) spin_.fetch_add(1, std::memory_order_relaxed);
    inside_.fetch_sub(1);
  }
  std::atomic<int> inside_{0};
  std::atomic<int> spin_{0};
};

TEST(BaseDoorlockConcurrency, CallsFromManyThreadsReachTheDriverOneAtATime) {
  constexpr int Threads = 6;
  constexpr int CallsPerThread = 500;
  TOverlapDoorlock device;

  std::vector<std::thread> callers;
  for (int t = 0; t < Threads; ++t)
    callers.emplace_back([&device, t] {
      for (int c = 0; c < CallsPerThread; ++c) {
        int64_t cardNo = 0;
        switch ((t + c) % 7) {
          case 0: device.ShowOptions(); break;
          case 1: device.OpenPort(); break;
          case 2: device.Beep(); break;
          case 3: device.ClosePort(); break;
          case 4: device.IssueCard("", "1", "2", "3", "Test", 1.0, 1.0, 2.0, 2.0, false, cardNo); break;
          case 5: device.ReadCard(cardNo); break;
          default: device.EraseCard();
        }
      }
    });
  for (auto& caller : callers) caller.join();

  EXPECT_EQ(device.MostInside, 1);
  EXPECT_EQ(device.Calls, Threads * CallsPerThread);
}

// A driver whose beep lasts until the test lets it go.
class THeldDoorlock : public TBaseDoorlock {
 public:
  std::promise<void> Inside;
  std::promise<void> Release;
  std::atomic<int> Reads{0};

 protected:
  void DoBeep() override {
    Inside.set_value();
    Release.get_future().wait();
  }
  bool DoReadCard(int64_t& cardNo) override {
    ++Reads;
    cardNo = 1;
    return true;
  }
};

TEST(BaseDoorlockConcurrency, ACardCallWhoseDeadlinePassesWhileTheDeviceIsBusyThrowsWithoutCallingIt) {
  THeldDoorlock device;
  std::thread holder([&device] { device.Beep(); });
  device.Inside.get_future().wait();

  int64_t cardNo = 7;
  try {
    device.ReadCard(cardNo, {}, std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
    ADD_FAILURE() << "the call did not throw";
  } catch (const ERequestOverdue& error) {
    EXPECT_EQ(std::string(error.what()),
              "The request was answered as failed at its deadline: it waited for the door lock device, busy with "
              "another caller");
  }
  device.Release.set_value();
  holder.join();

  EXPECT_EQ(device.Reads, 0);
  EXPECT_EQ(cardNo, 7);
  EXPECT_FALSE(device.LastSeen().Answering.has_value());
  // The device is free again for the next call.
  EXPECT_TRUE(device.ReadCard(cardNo));
  EXPECT_EQ(cardNo, 1);
}

}  // namespace
