// The real program under faults a PMS, the network or an administrator bring: clients that
// vanish or crawl, many idle connections, a stop while connections wait, a log it cannot write,
// the reader unplugged between requests, and the list of clients allowed to connect.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "HeldPort.h"
#include "HostProcess.h"
#include "platform/DateTimeUnit.h"

namespace {

const std::string EmptyReply = "<PoliceResponse></PoliceResponse>";
const std::string Card = "Name=张三\nSex=男\nIdNumber=110101199001011234\n";
const std::string CardReply =
    "<PoliceResponse><Guest><RoomNo></RoomNo><EnterTime></EnterTime><IdCardTypeID>11</IdCardTypeID>"
    "<IdCardNo>110101199001011234</IdCardNo><Name>张三</Name><Nationality></Nationality>"
    "<GenderID>0</GenderID><SalutationID>1</SalutationID><CountryCode></CountryCode>"
    "<ProvinceCode></ProvinceCode><Address></Address><Birthday></Birthday></Guest></PoliceResponse>";

const std::string Request = std::string("<GetGuest/>") + '\0';

std::string LogFileName() { return FormatDateTime("yyyymmdd", LocalNow()) + ".LOG"; }

bool Contains(const std::vector<std::string>& entries, const std::string& entry) {
  return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

// Waits until the program's standard error holds text (at most 30 s), then gives all of it.
std::string WaitForStandardError(const THostProcess& host, const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (host.StandardError().find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return host.StandardError();
}

// Option.ini with the test's port and one more line in [SysOption].
void WriteSettings(const THostProcess& host, const std::string& line) {
  WriteFileBytes(host.Folder() / "Option.ini",
                 "[SysOption]\r\nPolicePortNo=" + std::to_string(host.Port()) + "\r\n" + line + "\r\n");
}

TEST(HostFaults, ClientsThatVanishBeforeOrAfterTheirRequestLeaveTheServiceServing) {
  THostProcess host;
  host.PutCard(Card);
  ASSERT_TRUE(host.Start()) << host.StandardError();

  // Gone before sending anything, gone halfway through the request, gone right after it.
  ::close(OpenRequest(host.Port(), ""));
  ::close(OpenRequest(host.Port(), "<GetGu"));
  ::close(OpenRequest(host.Port(), "vanished" + std::string(1, '\0')));
  // Gone without a word: the connection is reset.
  const int reset = OpenRequest(host.Port(), "<Get");
  const linger abort{.l_onoff = 1, .l_linger = 0};
  ::setsockopt(reset, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  ::close(reset);

  EXPECT_EQ(SendRequest(host.Port(), "<GetGuest/>"), CardReply);
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();
  // The vanished client's request was served all the same; its reply found nobody.
  const auto entries = LogEntries(host.LogBytes());
  EXPECT_TRUE(Contains(entries, "收到消息: \r\n<GetGuest/>"));
  EXPECT_FALSE(Contains(entries, "收到消息: \r\n<GetGu"));
}

TEST(HostFaults, ASlowClientIsServedWhole) {
  THostProcess host;
  host.PutCard(Card);
  ASSERT_TRUE(host.Start()) << host.StandardError();

  const int connection = OpenRequest(host.Port(), "");
  for (const char byte : Request) {
    ASSERT_EQ(::send(connection, &byte, 1, MSG_NOSIGNAL), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(ReadReply(connection), CardReply);
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();
}

TEST(HostFaults, TwoHundredIdleConnectionsDoNotKeepOthersWaiting) {
  THostProcess host;
  host.PutCard(Card);
  ASSERT_TRUE(host.Start()) << host.StandardError();

  std::vector<int> idle;
  for (int i = 0; i < 200; ++i) idle.push_back(OpenRequest(host.Port(), i % 2 == 0 ? "" : "<Get"));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(SendRequest(host.Port(), "<GetGuest/>"), CardReply) << i;
  // The stop closes every idle connection and ends normally.
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();
  for (const int fd : idle) EXPECT_EQ(ReadToClose(fd), "");
  EXPECT_EQ(host.StandardError().find("Terminate Thread Timeout"), std::string::npos);
}

struct TWaitingCase {
  const char* Name;
  int Connections;
  std::string Sent;  // each connection's part of a request, without its zero byte
};

class HostStopWithRequestsWaiting : public testing::TestWithParam<TWaitingCase> {};

// Half-sent requests hold their connections until the stop closes them, without a reply, within
// the stop wait.
TEST_P(HostStopWithRequestsWaiting, EndsAtOnceAndAnswersNone) {
  THostProcess host;
  ASSERT_TRUE(host.Start()) << host.StandardError();

  std::vector<int> waiting;
  for (int i = 0; i < GetParam().Connections; ++i) waiting.push_back(OpenRequest(host.Port(), GetParam().Sent));
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();
  for (const int fd : waiting) EXPECT_FALSE(ReadReply(fd).has_value());
  // A stop that ran out of its wait would have said so on standard error and in the log.
  EXPECT_EQ(host.StandardError().find("Terminate Thread Timeout"), std::string::npos);
  EXPECT_TRUE(LogEntries(host.LogBytes()).empty());
}

INSTANTIATE_TEST_SUITE_P(Requests, HostStopWithRequestsWaiting,
                         testing::Values(TWaitingCase{"OneStillSending", 1, "<GetGu"},
                                         TWaitingCase{"TwentyWithoutTheirZero", 20, "<GetGuest"}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TLogFaultCase {
  const char* Name;
  void (*Make)(const std::filesystem::path& logFile);
};

class HostLogFaults : public testing::TestWithParam<TLogFaultCase> {};

// The entries are lost; every request is answered and the program stops normally.
TEST_P(HostLogFaults, RequestsAreAnsweredAndTheStopEnds) {
  THostProcess host;
  host.PutCard(Card);
  GetParam().Make(host.Folder() / LogFileName());
  ASSERT_TRUE(host.Start()) << host.StandardError();

  for (int i = 0; i < 3; ++i) EXPECT_EQ(SendRequest(host.Port(), "<GetGuest/>"), CardReply) << i;
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();
}

INSTANTIATE_TEST_SUITE_P(
    Logs, HostLogFaults,
    testing::Values(
        // Nobody reads it: writing would wait for a reader for ever.
        TLogFaultCase{"Fifo", [](const std::filesystem::path& file) { ::mkfifo(file.c_str(), 0600); }},
        TLogFaultCase{"LinkToAFullDevice",
                      [](const std::filesystem::path& file) { std::filesystem::create_symlink("/dev/full", file); }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(HostFaults, ASettingsFileThatIsAFifoGivesTheDefaults) {
  THostProcess host;
  std::filesystem::remove(host.Folder() / "Option.ini");
  ASSERT_EQ(::mkfifo((host.Folder() / "Option.ini").c_str(), 0600), 0);
  ASSERT_TRUE(host.StartWithoutListening()) << host.StandardError();
  // The default port: the program listens on it, or says that it could not where another
  // program holds it (its error box then waits offscreen), so that the test needs it neither
  // free nor taken.
  const std::string errors = WaitForStandardError(host, " on port 8885");
  EXPECT_TRUE(errors.find("ZRD700KPolice listens on port 8885\n") != std::string::npos ||
              errors.find("ZRD700KPolice could not listen on port 8885: ") != std::string::npos)
      << errors;
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();
}

// When the termination signal comes: at once, while start-up still runs, or once the program
// has said that it cannot listen, its error box open.
class HostSignalDuringTheStartErrorBox : public testing::TestWithParam<bool> {};

TEST_P(HostSignalDuringTheStartErrorBox, EndsTheProgramInOrder) {
  const bool afterTheFailure = GetParam();
  const THeldPort held;
  THostProcess host;
  WriteFileBytes(host.Folder() / "Option.ini", "[SysOption]\r\nPolicePortNo=" + std::to_string(held.Port()) + "\r\n");
  ASSERT_TRUE(host.StartWithoutListening()) << host.StandardError();
  const std::string failure = "could not listen on port " + std::to_string(held.Port());
  if (afterTheFailure) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (host.StandardError().find(failure) == std::string::npos && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();
  EXPECT_NE(host.StandardError().find(failure), std::string::npos) << host.StandardError();
}

INSTANTIATE_TEST_SUITE_P(When, HostSignalDuringTheStartErrorBox, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "AfterTheFailure" : "AtOnce"; });

TEST(HostFaults, TheReaderUnpluggedBetweenRequests) {
  THostProcess host;
  host.PutCard(Card);
  ASSERT_TRUE(host.Start()) << host.StandardError();

  EXPECT_EQ(SendRequest(host.Port(), "first"), CardReply);
  host.UnplugReader();
  EXPECT_EQ(SendRequest(host.Port(), "second"), EmptyReply);
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();
  EXPECT_EQ(LogEntries(host.LogBytes()),
            (std::vector<std::string>{"收到消息: \r\nfirst", "返回结果: \r\n" + CardReply, "收到消息: \r\nsecond",
                                      "端口打开失败: COM1", "读卡器不可用: COM1", "读卡内信息失败: ",
                                      "返回结果: \r\n" + EmptyReply}));
}

struct TAllowedCase {
  const char* Name;
  const char* AllowedClients;  // nullptr: no such key
  const char* From;            // the client's address; 127.0.0.2 stands for another machine
  bool Served;
  const char* Reach;  // who may connect, as the start-up line names it; nullptr for a malformed list
};

class HostAllowedClients : public testing::TestWithParam<TAllowedCase> {};

TEST_P(HostAllowedClients, ServesOrRefusesTheClient) {
  THostProcess host;
  host.PutCard(Card);
  if (GetParam().AllowedClients) WriteSettings(host, std::string("AllowedClients=") + GetParam().AllowedClients);
  ASSERT_TRUE(host.Start()) << host.StandardError();

  const auto reply = SendRequestFrom(GetParam().From, host.Port(), "<GetGuest/>");
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();
  const std::string refusal = std::string("拒绝连接: ") + GetParam().From;
  const auto entries = LogEntries(host.LogBytes());
  if (GetParam().Served) {
    EXPECT_EQ(reply, CardReply);
    EXPECT_TRUE(Contains(entries, "收到消息: \r\n<GetGuest/>"));
    EXPECT_FALSE(Contains(entries, refusal));
  } else {
    EXPECT_FALSE(reply.has_value());
    // The connection was refused unread; a malformed list also left its error, and refuses
    // the start-up's probe as well.
    EXPECT_TRUE(Contains(entries, refusal));
    for (const auto& entry : entries) {
      if (entry != refusal && entry != "拒绝连接: 127.0.0.1") {
        EXPECT_TRUE(entry.starts_with("ZRD700KPolice admits no client")) << entry;
      }
    }
  }
  // One line on standard error and one entry in the log name who may connect.
  const std::string reach = std::string("ZRD700KPolice") + ReachWords + (GetParam().Reach ? GetParam().Reach : "");
  const auto all = AllLogEntries(host.LogBytes());
  const auto reachEntries = std::count_if(all.begin(), all.end(), [&](const std::string& entry) {
    return entry.find(ReachWords) != std::string::npos;
  });
  if (GetParam().Reach) {
    EXPECT_EQ(reachEntries, 1);
    EXPECT_TRUE(Contains(all, reach));
    EXPECT_NE(host.StandardError().find(reach + "\n"), std::string::npos) << host.StandardError();
  } else {
    EXPECT_EQ(reachEntries, 0);
  }
}

constexpr const char* ThisMachineOnly =
    "127.0.0.1 only; set AllowedClients in Option.ini to admit the PMS's addresses";

INSTANTIATE_TEST_SUITE_P(
    Lists, HostAllowedClients,
    testing::Values(TAllowedCase{"NoKeyThisMachine", nullptr, "127.0.0.1", true, ThisMachineOnly},
                    TAllowedCase{"NoKeyAnotherMachine", nullptr, "127.0.0.2", false, ThisMachineOnly},
                    TAllowedCase{"EmptyAnotherMachine", "", "127.0.0.2", false, ThisMachineOnly},
                    TAllowedCase{"StarAnotherMachine", "*", "127.0.0.2", true, "every address"},
                    TAllowedCase{"ListedAnotherMachine", "192.168.1.20, 127.0.0.2", "127.0.0.2", true,
                                 "192.168.1.20, 127.0.0.2"},
                    TAllowedCase{"TheAddress", "127.0.0.1", "127.0.0.1", true, "127.0.0.1"},
                    TAllowedCase{"ARangeAmongOthers", "192.168.1.20, 127.0.0.0/8", "127.0.0.2", true,
                                 "192.168.1.20, 127.0.0.0/8"},
                    TAllowedCase{"OtherAddressesOnly", "192.168.1.20, 10.0.0.0/8", "127.0.0.1", false,
                                 "192.168.1.20, 10.0.0.0/8"},
                    // The error box waits offscreen; the listener admits nobody meanwhile.
                    TAllowedCase{"Malformed", "127.0.0.1, pms-server", "127.0.0.1", false, nullptr}),
    [](const auto& info) { return std::string(info.param.Name); });

// Started with nobody at the screen (as scripts/run.sh starts the programs), a program says on
// standard error and in its log why it does not serve, naming its port, besides the error box
// that waits offscreen; and says when it listens.

// A socket listening on port of every local address, as another program would hold it.
class TPortHolder {
 public:
  explicit TPortHolder(uint16_t port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    bound_ = bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && listen(fd_, 1) == 0;
  }
  ~TPortHolder() { close(fd_); }
  bool Bound() const { return bound_; }

 private:
  int fd_;
  bool bound_ = false;
};

const THostProgram* const Programs[] = {&PoliceProgram, &DoorlockProgram, &MemberProgram};

class HeadlessStartup : public testing::TestWithParam<const THostProgram*> {
 protected:
  THostProcess host_{true, *GetParam()};
  std::string PortText() const { return "port " + std::to_string(host_.Port()); }
};

TEST_P(HeadlessStartup, SaysWhereItListens) {
  ASSERT_TRUE(host_.Start()) << host_.StandardError();
  const std::string line = GetParam()->Name + " listens on " + PortText() + "\n";
  EXPECT_NE(WaitForStandardError(host_, line).find(line), std::string::npos) << host_.StandardError();
  EXPECT_EQ(host_.Terminate(), 0) << host_.StandardError();
}

TEST_P(HeadlessStartup, APortInUseIsReportedWithThePort) {
  const TPortHolder holder(host_.Port());
  ASSERT_TRUE(holder.Bound());
  ASSERT_TRUE(host_.StartWithoutListening()) << host_.StandardError();
  const std::string failure = GetParam()->Name + " could not listen on " + PortText() +
                              ": Could not bind socket. Address and port are already in use.";
  const std::string errors = WaitForStandardError(host_, failure);
  EXPECT_NE(errors.find(failure + "\n"), std::string::npos) << errors;
  EXPECT_EQ(errors.find(" listens on "), std::string::npos) << errors;
  EXPECT_EQ(host_.Terminate(), 0) << host_.StandardError();
  EXPECT_TRUE(Contains(LogEntries(host_.LogBytes()), failure)) << host_.LogBytes();
}

TEST_P(HeadlessStartup, MalformedAllowedClientsAreReportedWithThePort) {
  WriteFileBytes(host_.Folder() / "Option.ini", "[SysOption]\r\n" + GetParam()->PortKey + "=" +
                                                    std::to_string(host_.Port()) +
                                                    "\r\nAllowedClients=127.0.0.1, pms-server\r\n");
  ASSERT_TRUE(host_.Start()) << host_.StandardError();
  // The file, the section, the entry and the valid form.
  const std::string failure = GetParam()->Name + " admits no client on " + PortText() + ": " +
                              (host_.Folder() / "Option.ini").string() +
                              ", [SysOption]: Invalid AllowedClients entry: pms-server (IPv4 addresses and CIDR ranges";
  const std::string errors = WaitForStandardError(host_, failure);
  EXPECT_NE(errors.find(failure), std::string::npos) << errors;
  EXPECT_EQ(host_.Terminate(), 0) << host_.StandardError();
  EXPECT_NE(host_.LogBytes().find(failure), std::string::npos) << host_.LogBytes();
}

TEST_P(HeadlessStartup, AWebPortInUseIsReportedAndTheTcpPortServes) {
  const std::string& portKey = GetParam()->PortKey;  // e.g. PolicePortNo
  const uint16_t webPort = FreePortBeside(host_.Port());
  const TPortHolder holder(webPort);
  ASSERT_TRUE(holder.Bound());
  WriteFileBytes(host_.Folder() / "Option.ini", "[SysOption]\r\n" + portKey + "=" + std::to_string(host_.Port()) +
                                                    "\r\n" + portKey.substr(0, portKey.size() - 6) +
                                                    "WebPortNo=" + std::to_string(webPort) + "\r\n");
  ASSERT_TRUE(host_.Start()) << host_.StandardError();
  const std::string failure = GetParam()->Name + " could not listen on web port " + std::to_string(webPort) +
                              ": Could not bind socket. Address and port are already in use.";
  const std::string listens = GetParam()->Name + " listens on " + PortText() + "\n";
  WaitForStandardError(host_, failure);
  const std::string errors = WaitForStandardError(host_, listens);
  EXPECT_NE(errors.find(failure + "\n"), std::string::npos) << errors;
  EXPECT_NE(errors.find(listens), std::string::npos) << errors;
  EXPECT_TRUE(CanConnect(host_.Port()));
  EXPECT_EQ(host_.Terminate(), 0) << host_.StandardError();
  EXPECT_TRUE(Contains(LogEntries(host_.LogBytes()), failure)) << host_.LogBytes();
}

INSTANTIATE_TEST_SUITE_P(Programs, HeadlessStartup, testing::ValuesIn(Programs),
                         [](const auto& info) { return info.param->Name; });

// Another program took a port between the test's choice and the program's start: the program is
// started again on another port, written to its Option.ini, and it is the program that serves there.
TEST(TakenPortAtTheStart, IsMovedAndTheProgramServesOnTheNewOne) {
  for (const bool webPort : {false, true}) {
    SCOPED_TRACE(webPort ? "web port" : "TCP port");
    THostProcess host;
    WriteFileBytes(host.Folder() / "Option.ini", "[SysOption]\r\nPolicePortNo=" + std::to_string(host.Port()) +
                                                     "\r\nPoliceWebPortNo=" + std::to_string(host.WebPort()) + "\r\n");
    const uint16_t taken = webPort ? host.WebPort() : host.Port();
    const TPortHolder holder(taken);
    ASSERT_TRUE(holder.Bound());

    ASSERT_TRUE(host.Start()) << host.StandardError();

    const uint16_t moved = webPort ? host.WebPort() : host.Port();
    EXPECT_NE(moved, taken);
    const std::string ini = ReadFileBytes(host.Folder() / "Option.ini");
    EXPECT_NE(ini.find("=" + std::to_string(moved) + "\r\n"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("=" + std::to_string(taken) + "\r\n"), std::string::npos) << ini;
    const std::string listens = "ZRD700KPolice listens on port " + std::to_string(host.Port()) +
                                " and on http://127.0.0.1:" + std::to_string(host.WebPort()) + "/\n";
    EXPECT_NE(host.StandardError().find(listens), std::string::npos) << host.StandardError();
    const auto reply = SendRequest(host.Port(), "<GetGuest/>");
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->starts_with("<PoliceResponse>")) << *reply;
    EXPECT_EQ(host.Terminate(), 0) << host.StandardError();
  }
}

// Only the police program reads cards: the door lock and member programs start and serve with
// no scanner engine beside them, and with no adapter either.
struct TWithoutCardReadingCase {
  const char* Name;
  const THostProgram* Program;
  bool WithAdapter;
  std::string Request;
};

class WithoutCardReading : public testing::TestWithParam<TWithoutCardReadingCase> {};

TEST_P(WithoutCardReading, TheProgramStartsAndServes) {
  THostProcess host(/*withEngine=*/false, *GetParam().Program);
  if (!GetParam().WithAdapter)
    for (const auto& entry : std::filesystem::directory_iterator(host.Folder().Path()))
      if (entry.path().filename().string().starts_with("libZRD_700K")) std::filesystem::remove(entry.path());
  ASSERT_FALSE(std::filesystem::exists(host.Folder() / "libVexlo.so"));
  ASSERT_TRUE(host.Start()) << host.StandardError();
  const auto reply = SendRequest(host.Port(), GetParam().Request);
  ASSERT_TRUE(reply.has_value());
  EXPECT_TRUE(reply->starts_with("<DoorResponse>")) << *reply;
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();
}

INSTANTIATE_TEST_SUITE_P(
    Programs, WithoutCardReading,
    testing::Values(
        TWithoutCardReadingCase{"DoorlockWithoutEngine", &DoorlockProgram, true, R"(<Request type="ReadCard"/>)"},
        TWithoutCardReadingCase{"DoorlockWithoutAdapter", &DoorlockProgram, false, R"(<Request type="ReadCard"/>)"},
        TWithoutCardReadingCase{"MemberWithoutEngine", &MemberProgram, true,
                                R"(<Request type="ReadMemberCard"><a/><Flag>1</Flag></Request>)"},
        TWithoutCardReadingCase{"MemberWithoutAdapter", &MemberProgram, false,
                                R"(<Request type="ReadMemberCard"><a/><Flag>1</Flag></Request>)"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
