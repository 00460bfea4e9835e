#pragma once
// The run modes of the host: which kind of device it lends the PMS, fixed at start-up.
#include <cstdint>

enum class TRunMode : int32_t { Doorlock = 1, Police = 2, Member = 3 };
