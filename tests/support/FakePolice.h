#pragma once
// A police device that a test scripts: each read gives what Read gives, and is counted.
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "police/BasePoliceUnit.h"

class TFakePolice : public TBasePolice {
 public:
  using TRead = std::function<std::unique_ptr<TGuest>()>;

  explicit TFakePolice(TRead read = [] { return nullptr; }) : Read(std::move(read)) {}

  // Set before the service starts; may then run on connection threads.
  TRead Read;
  std::atomic<int> Reads = 0;
  int ShowOptionsCalls = 0;

  void ShowOptions() override { ++ShowOptionsCalls; }
  std::unique_ptr<TGuest> ReadGuest() override {
    ++Reads;
    return Read();
  }
};
