// Appending when the file cannot take the bytes: a file-size limit, a full file system, a FIFO
// in the file's place. What is appended lands whole or not at all.
#include "platform/AppendFile.h"

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "TempFolder.h"

namespace {

const std::string First = "2014-05-27 09:05:01 first\r\n";
const std::string Third = "2014-05-27 09:05:03 third\r\n";

// The entry that does not fit: long enough to cross a page of the file system.
std::string Second() { return "2014-05-27 09:05:02 " + std::string(6000, 's') + "\r\n"; }

// What a child process reports: 0 when every check held.
constexpr int Passed = 0;
constexpr int Skipped = 77;

// Runs body in a child process (it changes limits and mounts that must not touch the test
// program) and returns its exit status; body's own status, or -1 when it died.
int RunInChild(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The three appends, each checked: the first and third land, the second fails and leaves
// nothing. takeRoom runs between the first and the second, makeRoom between the second and the
// third. A failed check gives its number.
int AppendThreeEntries(const std::string& file, const std::function<bool()>& takeRoom,
                       const std::function<bool()>& makeRoom) {
  if (!AppendToFile(file, First)) return 1;
  if (!takeRoom()) return 7;
  if (AppendToFile(file, Second())) return 2;
  if (ReadFileBytes(file) != First) {
    std::fprintf(stderr, "after the failed append the file holds %zu bytes\n", ReadFileBytes(file).size());
    return 3;
  }
  if (!makeRoom()) return 4;
  if (!AppendToFile(file, Third)) return 5;
  if (ReadFileBytes(file) != First + Third) return 6;
  return Passed;
}

TEST(AppendFile, AnAppendBeyondTheFileSizeLimitLeavesNothingBehind) {
  TTempFolder folder;
  const std::string file = (folder / "20140527.LOG").string();
  const int status = RunInChild([&file] {
    // Without this the limit would kill the process instead of failing the write.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    const rlimit original = limit;
    limit.rlim_cur = First.size() + 100;
    return AppendThreeEntries(
        file, [&limit] { return ::setrlimit(RLIMIT_FSIZE, &limit) == 0; },
        [&original] { return ::setrlimit(RLIMIT_FSIZE, &original) == 0; });
  });
  EXPECT_EQ(status, Passed);
  EXPECT_EQ(ReadFileBytes(file), First + Third);
}

// A small tmpfs of two pages, mounted in a mount namespace of the child's own.
TEST(AppendFile, AnAppendToAFullFileSystemLeavesNothingBehind) {
  TTempFolder folder;
  const std::filesystem::path mountPoint = folder / "small";
  std::filesystem::create_directory(mountPoint);
  const int status = RunInChild([&mountPoint] {
    if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return Skipped;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return Skipped;
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=8k") != 0) return Skipped;
    const std::string file = (mountPoint / "20140527.LOG").string();
    const std::string filler = (mountPoint / "filler").string();
    // The first entry takes the log's first page, the filler all the rest; the second entry
    // then fits in part into the log's page and fails after a short write.
    const auto fill = [&filler] {
      while (AppendToFile(filler, std::string(512, 'f'))) {
      }
      return true;
    };
    return AppendThreeEntries(file, fill, [&filler] { return std::filesystem::remove(filler); });
  });
  if (status == Skipped) GTEST_SKIP() << "this machine does not let the test mount a small tmpfs";
  EXPECT_EQ(status, Passed);
}

TEST(AppendFile, AFifoInTheFilesPlaceFailsWithoutWaitingForAReader) {
  TTempFolder folder;
  const std::string file = (folder / "20140527.LOG").string();
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  EXPECT_FALSE(AppendToFile(file, First));
}

}  // namespace
