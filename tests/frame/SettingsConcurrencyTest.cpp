#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "frame/OptionUnit.h"
#include "frame/SysOptionUnit.h"

namespace {

// One thread replaces the text again and again while others read it: every read is one of the
// two texts, whole.
void ExpectReadersSeeWholeTexts(const std::function<void(std::string)>& set,
                                const std::function<std::string()>& get) {
  const std::string shortText(40, 'a');
  const std::string longText(4000, 'b');
  set(shortText);

  std::atomic<int> torn{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r)
    readers.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        const std::string text = get();
        if (text != shortText && text != longText) ++torn;
      }
    });
  std::thread writer([&] {
    for (int i = 0; i < 5000; ++i) set(i % 2 == 0 ? longText : shortText);
  });
  writer.join();
  for (auto& reader : readers) reader.join();

  EXPECT_EQ(torn, 0);
}

TEST(SettingsConcurrency, PasswordReplacedWhileReadIsAlwaysWhole) {
  TTempFolder folder;
  TSysOption sysOption((folder / "Option.ini").string());
  ExpectReadersSeeWholeTexts([&](std::string text) { sysOption.SetPassword(std::move(text)); },
                             [&] { return sysOption.Password(); });
}

TEST(SettingsConcurrency, PortNameReplacedWhileReadIsAlwaysWhole) {
  TTempFolder folder;
  TOption option((folder / "Option.ini").string());
  ExpectReadersSeeWholeTexts([&](std::string text) { option.SetPortName(std::move(text)); },
                             [&] { return option.PortName(); });
}

}  // namespace
