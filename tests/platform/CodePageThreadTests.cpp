/*
 * Runs both conversions 500 times on each of eight threads, so that state shared between calls
 * would show as wrong text; the atomic count is read after the threads are joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/CodePage.h"

namespace {

TEST(CodePageThreads, ConversionsOnManyThreadsAtOnce) {
  const std::string ansi = "\xCA\xD5\xB5\xBD\xCF\xFB\xCF\xA2\x3A\x20\xD5\xC5\xC8\xFD\xFF";  // 收到消息: 张三 and an undefined byte
  const std::u16string text = u"收到消息: 张三?";
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        if (AnsiToUtf16(ansi) != text) ++mismatches;
        // The final byte FF became "?" in the text, so converting back gives "?" in its place.
        if (Utf16ToAnsi(text) != ansi.substr(0, ansi.size() - 1) + "?") ++mismatches;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
