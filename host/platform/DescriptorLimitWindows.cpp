#include "platform/DescriptorLimit.h"

std::optional<uint64_t> RaiseOpenFileLimit() { return std::nullopt; }
