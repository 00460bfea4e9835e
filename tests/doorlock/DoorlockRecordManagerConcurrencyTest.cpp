#include "doorlock/DoorlockRecordManagerUnit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "StoreTestSupport.h"
#include "platform/CodePage.h"
#include "platform/DateTimeUnit.h"

namespace {

TEST(DoorlockRecordManagerConcurrency, OperationsFromManyThreadsRunWholeWhileAnotherProgramReads) {
  constexpr int Threads = 4;
  constexpr int IssuesPerThread = 25;
  TTempFolder folder;
  CopyEmptyClientDb(folder);
  TLogFile log((folder / "20240503.LOG").string(), [] { return TDateTimeParts{2024, 5, 3, 9, 0, 0, 0}; });
  TDoorlockRecordManager store(log);
  store.Connect(folder.Folder());

  // Another program reads the file over and over while the store writes.
  std::atomic<bool> writing{true};
  std::atomic<int> readerErrors{0};
  std::thread reader([&] {
    // Opened inside the thread, so this connection is used by the reader alone.
    TSecondConnection connection(folder / "Client.mdb");
    while (writing) {
      try {
        connection.Rows("select count(*) from T_IssueCardRecord");
      } catch (const std::exception&) {
        ++readerErrors;
      }
    }
  });

  std::atomic<int> wrongReads{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < Threads; ++t)
    callers.emplace_back([&, t] {
      const std::string roomNo = "R" + std::to_string(t);
      for (int i = 0; i < IssuesPerThread; ++i) {
        // Minute i and second t make each value distinct: thread 2 at i = 7 writes 14:07:02.
        const double time = EncodeOleDateTime({2024, 5, 3, 14, i, t, 0});
        store.UpdateLastCheckInTime(roomNo, time);
        store.AddIssueCardRecord("", std::to_string(i), roomNo, 1, time, time, time + 1, false, "Test", time);
        // No other thread uses this room number, so a different time means a lost or mixed-up
        // write. An empty optional also compares unequal and is counted.
        if (store.ReadLastCheckInTime(roomNo) != time) ++wrongReads;
      }
    });
  for (auto& caller : callers) caller.join();
  // Cleared only after the callers are joined, so the reader polls until the last write is done.
  writing = false;
  reader.join();

  EXPECT_EQ(wrongReads, 0);
  EXPECT_EQ(readerErrors, 0);
  TSecondConnection check(folder / "Client.mdb");
  EXPECT_EQ(check.Rows("select count(*) from T_IssueCardRecord"), (TRows{{std::to_string(Threads * IssuesPerThread)}}));
  EXPECT_EQ(check.Rows("select count(*) from T_Room"), (TRows{{std::to_string(Threads)}}));
  // One line per room added, nothing else.
  const std::vector<std::string> messages = LogMessages(folder / "20240503.LOG");
  EXPECT_EQ(messages.size(), static_cast<std::size_t>(Threads));
  for (const std::string& message : messages) EXPECT_TRUE(message.starts_with(Utf8ToAnsi(u8"新建房间"))) << message;
}

// Another request's issue record comes between a room update and its count of the rows it
// changed (the count is the connection's, so the record's insert would be counted as the room's):
// it waits for the store, and the room without a row is added.
TEST(DoorlockRecordManagerConcurrency, AnIssueRecordWaitsWhileARoomUpdateCountsItsRows) {
  TTempFolder folder;
  CopyEmptyClientDb(folder);
  TLogFile log((folder / "20240503.LOG").string(), [] { return TDateTimeParts{2024, 5, 3, 9, 0, 0, 0}; });
  TDoorlockRecordManager store(log);
  store.Connect(folder.Folder());

  // Settled once the record has either waited for the store or been written.
  std::mutex lock;
  std::condition_variable changed;
  bool settled = false;
  const auto settle = [&] {
    const std::lock_guard hold(lock);
    settled = true;
    changed.notify_all();
  };
  store.ObserveLockWaits(settle);
  std::thread otherRequest;
  store.SetBetweenUpdateAndCount([&] {
    otherRequest = std::thread([&] {
      const double time = At(2024, 5, 3, 14, 0);
      store.AddIssueCardRecord("R2", "7", "1202", 1, time, time, time + 1, false, "G", time);
      settle();
    });
    std::unique_lock wait(lock);
    changed.wait(wait, [&] { return settled; });
  });

  store.UpdateLastCheckInTime("1201", At(2024, 5, 3, 14, 20));
  otherRequest.join();

  TSecondConnection file(folder / "Client.mdb");
  EXPECT_EQ(file.Rows("select RoomNo from T_Room"), (TRows{{"1201"}}));
  EXPECT_EQ(file.Rows("select RegisterId from T_IssueCardRecord"), (TRows{{"R2"}}));
  EXPECT_EQ(LogMessages(folder / "20240503.LOG"), (std::vector<std::string>{NewRoom + "1201"}));
}

}  // namespace
