// In-process figures for the work every request does besides the card read: decoding the
// request, converting texts to and from the code page, and writing a log entry.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "frame/LogFileUnit.h"
#include "platform/CodePage.h"
#include "service/RequestServiceUnit.h"

namespace {

// A request of the given size, mostly Chinese text (three bytes a character in UTF-8).
std::string Utf8Request(std::size_t bytes) {
  std::string text;
  while (text.size() + 3 <= bytes) text += "请";
  text.resize(bytes, 'a');
  return text;
}

void DecodeLongestRequest(benchmark::State& state) {
  const std::string request = Utf8Request(MaxRequestLength);
  for (auto _ : state) benchmark::DoNotOptimize(DecodeRequest(request));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * request.size()));
}
BENCHMARK(DecodeLongestRequest);

void RequestToAnsi(benchmark::State& state) {
  const std::u16string request = DecodeRequest(Utf8Request(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(Utf16ToAnsi(request));
}
BENCHMARK(RequestToAnsi)->Arg(64)->Arg(MaxRequestLength);

void ReplyToUtf8(benchmark::State& state) {
  const std::string reply = Utf8ToAnsi(
      "<PoliceResponse><Guest><RoomNo></RoomNo><EnterTime></EnterTime><IdCardTypeID>11</IdCardTypeID>"
      "<IdCardNo>11010119900101123X</IdCardNo><Name>张伟</Name><Nationality>汉</Nationality>"
      "<GenderID>0</GenderID><SalutationID>1</SalutationID><CountryCode></CountryCode>"
      "<ProvinceCode></ProvinceCode><Address>北京市东城区景山前街4号</Address>"
      "<Birthday>19900101</Birthday></Guest></PoliceResponse>");
  for (auto _ : state) benchmark::DoNotOptimize(Utf16ToUtf8(AnsiToUtf16(reply)));
}
BENCHMARK(ReplyToUtf8);

void WriteLogEntry(benchmark::State& state) {
  const auto file = std::filesystem::temp_directory_path() / "zrd-bench.LOG";
  std::filesystem::remove(file);
  TLogFile log(file.string());
  const std::string message = Utf8ToAnsi("收到消息: \r\n<GetGuest/>");
  for (auto _ : state) log.WriteLog(message);
  std::filesystem::remove(file);
}
BENCHMARK(WriteLogEntry);

}  // namespace

BENCHMARK_MAIN();
