#pragma once
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

// Takes every descriptor the process may still open (under a lowered limit) and gives them back.
class TDescriptorDrought {
 public:
  TDescriptorDrought() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit low = saved_;
    low.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, 512);
    setrlimit(RLIMIT_NOFILE, &low);
    for (int fd; (fd = dup(STDERR_FILENO)) >= 0;) taken_.push_back(fd);
  }
  ~TDescriptorDrought() { End(); }
  void End() {
    for (const int fd : taken_) close(fd);
    taken_.clear();
    setrlimit(RLIMIT_NOFILE, &saved_);
  }
  bool Dry() const { return !taken_.empty() && errno == EMFILE; }

 private:
  rlimit saved_{};
  std::vector<int> taken_;
};
