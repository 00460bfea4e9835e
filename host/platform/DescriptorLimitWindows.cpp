#include "platform/DescriptorLimit.h"

std::optional<uint64_t> RaiseOpenFileLimit() { return std::nullopt; }

bool WithinDescriptorReserve(uint64_t, uint64_t) { return false; }

bool OutOfDescriptors() { return false; }
