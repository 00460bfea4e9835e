#pragma once
// Servers raise their soft limit of open files to the hard one at start: the default soft limit
// (1,024 on most Linux systems) is what a handful of idle peers can use up, while the hard limit
// is what the administrator allows. Windows has no such limit for sockets and files.
#include <cstdint>
#include <optional>

// Raises the soft limit to the hard one. The soft limit in force afterwards, or none where the
// system has no such limit or it could not be read.
std::optional<uint64_t> RaiseOpenFileLimit();
