#include "frame/LogFileUnit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"

namespace {

TEST(LogFileConcurrency, EntriesFromManyThreadsStayWholeAndInEachThreadsOrder) {
  constexpr int Threads = 8;
  constexpr int EntriesPerThread = 200;
  const std::string stamp = "2014-05-27 09:05:01 ";
  // Long enough that a torn write would show.
  const std::string padding(300, '.');

  TTempFolder folder;
  const auto file = folder / "20140527.LOG";
  TLogFile log(file.string(), [] { return TDateTimeParts{2014, 5, 27, 9, 5, 1, 0}; });

  std::vector<std::thread> writers;
  for (int t = 0; t < Threads; ++t)
    writers.emplace_back([&, t] {
      for (int m = 0; m < EntriesPerThread; ++m)
        log.WriteLog("thread " + std::to_string(t) + " entry " + std::to_string(m) + " " + padding);
    });
  for (auto& writer : writers) writer.join();

  const std::string text = ReadFileBytes(file);
  std::vector<int> nextEntry(Threads, 0);
  std::size_t position = 0;
  int lines = 0;
  while (position < text.size()) {
    const std::size_t end = text.find("\r\n", position);
    ASSERT_NE(end, std::string::npos) << "an entry without its line end";
    const std::string line = text.substr(position, end - position);
    position = end + 2;
    ++lines;

    ASSERT_TRUE(line.starts_with(stamp + "thread ")) << line;
    ASSERT_TRUE(line.ends_with(" " + padding)) << line;
    int thread = -1;
    int entry = -1;
    ASSERT_EQ(std::sscanf(line.c_str() + stamp.size(), "thread %d entry %d", &thread, &entry), 2) << line;
    ASSERT_GE(thread, 0);
    ASSERT_LT(thread, Threads);
    EXPECT_EQ(entry, nextEntry[thread]) << "thread " << thread << " out of order";
    nextEntry[thread] = entry + 1;
  }
  EXPECT_EQ(lines, Threads * EntriesPerThread);
  for (int t = 0; t < Threads; ++t) EXPECT_EQ(nextEntry[t], EntriesPerThread) << "thread " << t;
}

}  // namespace
