#include "member/BaseMemberUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

// A driver that counts how many of its operations run at the same moment. Its plain counters
// are also what ThreadSanitizer watches: without the device lock they would race.
class TOverlapMember : public TBaseMember {
 public:
  int MostInside = 0;
  int Calls = 0;

 protected:
  void DoOpenPort() override { Work(); }
  void DoClosePort() override { Work(); }
  void DoBeep() override { Work(); }
  bool DoWriteCard(const std::string&, const std::string&, const std::string&, const std::string&,
                   int32_t) override {
    Work();
    return true;
  }
  bool DoReadCard(bool, std::string& cardNo, std::string&, std::string&, std::string&, std::string&,
                  int32_t) override {
    Work();
    cardNo = "1";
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

TEST(BaseMemberConcurrency, CallsFromManyThreadsReachTheDriverOneAtATime) {
  constexpr int Threads = 6;
  constexpr int CallsPerThread = 500;
  TOverlapMember device;

  std::vector<std::thread> callers;
  for (int t = 0; t < Threads; ++t)
    callers.emplace_back([&device, t] {
      for (int c = 0; c < CallsPerThread; ++c) {
        switch ((t + c) % 5) {
          case 0: device.OpenPort(); break;
          case 1: device.ClosePort(); break;
          case 2: device.Beep(); break;
          case 3: device.WriteCard("1", "", "", "", -1); break;
          default: {
            std::string cardNo, password, expireDate, guestName, score;
            device.ReadCard(true, cardNo, password, expireDate, guestName, score, 11);
          }
        }
      }
    });
  for (auto& caller : callers) caller.join();

  EXPECT_EQ(device.MostInside, 1);
  EXPECT_EQ(device.Calls, Threads * CallsPerThread);
}

// A driver with a short limit for each card call whose beep lasts until the test lets it go.
class THeldMember : public TBaseMember {
 public:
  THeldMember() : TBaseMember(std::chrono::milliseconds(20)) {}
  std::promise<void> Inside;
  std::promise<void> Release;
  std::atomic<int> Calls{0};

 protected:
  void DoBeep() override {
    Inside.set_value();
    Release.get_future().wait();
  }
  bool DoWriteCard(const std::string&, const std::string&, const std::string&, const std::string&,
                   int32_t) override {
    ++Calls;
    return true;
  }
  bool DoReadCard(bool, std::string& cardNo, std::string&, std::string&, std::string&, std::string&,
                  int32_t) override {
    ++Calls;
    cardNo = "1";
    return true;
  }
};

TEST(BaseMemberConcurrency, ACardCallWhoseLimitPassesWhileTheDeviceIsBusyFailsWithoutCallingIt) {
  THeldMember device;
  std::thread holder([&device] { device.Beep(); });
  device.Inside.get_future().wait();

  std::string cardNo = "old", password = "old", expireDate = "old", guestName = "old", score = "old";
  EXPECT_FALSE(device.ReadCard(true, cardNo, password, expireDate, guestName, score, -1));
  EXPECT_FALSE(device.WriteCard("1", "", "", "", -1));
  device.Release.set_value();
  holder.join();

  EXPECT_EQ(device.Calls, 0);
  for (const std::string* outValue : {&cardNo, &password, &expireDate, &guestName, &score}) EXPECT_EQ(*outValue, "");
  EXPECT_FALSE(device.LastSeen().Answering.has_value());
  // The device is free again for the next call.
  EXPECT_TRUE(device.ReadCard(true, cardNo, password, expireDate, guestName, score, -1));
  EXPECT_EQ(cardNo, "1");
}

}  // namespace
