#pragma once
// Writes every byte of a buffer to a POSIX file descriptor, going on after short writes and
// interrupted calls.
#include <string_view>

// False on the first failing write; errno then says why.
bool WriteAll(int fd, std::string_view bytes);
