// The shared record store's Windows seams: the service files that the password check reads are
// the ones this build's libpq reads, in each place libpq looks; the outbox's side files, for the
// user alone like the outbox; and the wait on libpq's socket.
#include <winsock2.h>
#include <shlobj.h>
#include <windows.h>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <filesystem>
#include <functional>
#include <string>

#include "TempFolder.h"
#include "doorlock/PostgresLinkUnit.h"
#include "doorlock/RecordOutboxUnit.h"
#include "platform/FileIdentity.h"
#include "platform/SocketWait.h"

namespace {

namespace fs = std::filesystem;

void SetVariable(const char* name, const std::string& value) { ASSERT_EQ(_putenv_s(name, value.c_str()), 0); }
// An empty value removes the variable on Windows.
void RemoveVariable(const char* name) { SetVariable(name, ""); }

fs::path AppDataServiceFile() {
  wchar_t appData[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData) != S_OK) return {};
  return fs::path(appData) / "postgresql" / ".pg_service.conf";
}

// libpq's own reading of the service entry "desk": an entry it finds with a bad sslmode fails
// on that value, before any network.
std::string LibpqError(const std::string& setting) {
  PGconn* connection = PQconnectdb(setting.c_str());
  const std::string error = PQerrorMessage(connection);
  PQfinish(connection);
  return error;
}

struct TServicePlace {
  const char* Name;
  // Points libpq at the file (environment), returns the file; Undo puts the environment back.
  std::function<fs::path(const TTempFolder&)> Use;
  std::function<void()> Undo;
};

class ServiceFiles : public testing::TestWithParam<TServicePlace> {};

TEST_P(ServiceFiles, ThePasswordCheckReadsTheFileLibpqReads) {
  const TTempFolder folder;
  const fs::path file = GetParam().Use(folder);
  ASSERT_FALSE(file.empty());
  if (fs::exists(file)) GTEST_SKIP() << file << " exists already: not ours to replace";
  const bool madeFolder = fs::create_directories(file.parent_path());

  WriteFileBytes(file, "[desk]\r\nsslmode=bogus\r\n");
  EXPECT_NE(LibpqError("service=desk").find("sslmode"), std::string::npos) << LibpqError("service=desk");
  EXPECT_NO_THROW(CheckRecordStoreSetting("service=desk"));
  WriteFileBytes(file, "[desk]\r\nhost=db.hotel.lan\r\npassword=s3cret\r\n");
  EXPECT_THROW(CheckRecordStoreSetting("service=desk"), ERecordStoreSetting);
  EXPECT_NO_THROW(CheckRecordStoreSetting("service=other"));

  fs::remove(file);
  if (madeFolder) fs::remove(file.parent_path());
  GetParam().Undo();
}

INSTANTIATE_TEST_SUITE_P(
    Places, ServiceFiles,
    testing::Values(
        TServicePlace{"PGSERVICEFILE",
                      [](const TTempFolder& folder) {
                        SetVariable("PGSERVICEFILE", (folder / "services").string());
                        return folder / "services";
                      },
                      [] { RemoveVariable("PGSERVICEFILE"); }},
        TServicePlace{"AppData", [](const TTempFolder&) { return AppDataServiceFile(); }, [] {}},
        TServicePlace{"PGSYSCONFDIR",
                      [](const TTempFolder& folder) {
                        SetVariable("PGSYSCONFDIR", folder.Path().string());
                        return folder / "pg_service.conf";
                      },
                      [] { RemoveVariable("PGSYSCONFDIR"); }}),
    [](const testing::TestParamInfo<TServicePlace>& place) { return std::string(place.param.Name); });

// SQLite would give the side files it makes the folder's access list: the outbox makes them for
// the user alone and keeps them, so that another program (zrd_store_copy.exe), or the desk after a
// crash, finds an outbox all of whose files are the user's alone and opens it.
TEST(OutboxOnWindows, SideFilesAreTheUsersAloneAndAnotherOpenerTakesTheOutbox) {
  const TTempFolder folder;
  const std::string path = (folder / "Client.outbox").string();
  TRecordOutbox desk(path);
  TOutboxEntry entry;
  entry.Record.RoomNo = "010203";
  entry.Record.LastCheckInTime = 45415.6;
  desk.Add(entry);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    ASSERT_TRUE(fs::exists(path + suffix)) << suffix;
    EXPECT_EQ(NotOwnerOnlyFile(path + suffix), "") << suffix;
  }
  TRecordOutbox copyTool(path);
  EXPECT_NO_THROW(copyTool.Open());
  EXPECT_EQ(copyTool.WaitingCount(), 1);
}

// A connected pair of sockets on 127.0.0.1.
class SocketWaitTest : public testing::Test {
 protected:
  void SetUp() override {
    WSADATA data{};
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener_, 1), 0);
    ASSERT_EQ(getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length), 0);
    client_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_EQ(connect(client_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    server_ = accept(listener_, nullptr, nullptr);
    ASSERT_NE(server_, INVALID_SOCKET);
  }
  void TearDown() override {
    for (const SOCKET socket : {client_, server_, listener_})
      if (socket != INVALID_SOCKET) closesocket(socket);
    WSACleanup();
  }

  SOCKET listener_ = INVALID_SOCKET;
  SOCKET client_ = INVALID_SOCKET;
  SOCKET server_ = INVALID_SOCKET;
};

TEST_F(SocketWaitTest, ReadableOnlyOnceSomethingCameAndWritableAtOnce) {
  EXPECT_TRUE(WaitForSocket(static_cast<long long>(client_), TSocketEvent::Writable, std::chrono::milliseconds(0)));
  EXPECT_FALSE(WaitForSocket(static_cast<long long>(server_), TSocketEvent::Readable, std::chrono::milliseconds(50)));
  ASSERT_EQ(send(client_, "x", 1, 0), 1);
  EXPECT_TRUE(WaitForSocket(static_cast<long long>(server_), TSocketEvent::Readable, std::chrono::seconds(10)));
}

// A peer that closed makes the socket readable (the end of the stream), so that libpq reads the
// loss instead of the wait running to its limit.
TEST_F(SocketWaitTest, ClosedPeerMakesItReadable) {
  closesocket(client_);
  client_ = INVALID_SOCKET;
  EXPECT_TRUE(WaitForSocket(static_cast<long long>(server_), TSocketEvent::Readable, std::chrono::seconds(10)));
}

}  // namespace
