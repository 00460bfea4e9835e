#include "platform/BaseDevice.h"

TBaseDevice::TBaseDevice(std::optional<std::chrono::milliseconds> cardCallLimit) : lock_(cardCallLimit) {}

void TBaseDevice::ShowOptions() {
  const auto hold = lock_.ForOperation();
  DoShowOptions();
}

void TBaseDevice::OpenPort() {
  const auto hold = lock_.ForOperation();
  DoOpenPort();
}

void TBaseDevice::ClosePort() {
  const auto hold = lock_.ForOperation();
  DoClosePort();
}

void TBaseDevice::Beep() {
  const auto hold = lock_.ForOperation();
  DoBeep();
}

TDeviceSeen TBaseDevice::LastSeen() const { return seen_.Last(); }
