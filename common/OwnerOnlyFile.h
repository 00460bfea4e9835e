#pragma once
// Files of this system hold guests' data: a file it creates is readable and writable by its owner
// only, whatever the umask; a file that is already there keeps its mode.
#include <string>
#include <string_view>

#ifndef _WIN32
// Opens path with flags (O_WRONLY or O_RDWR and any of O_APPEND, O_TRUNC, O_NONBLOCK, O_CLOEXEC),
// making it with mode 0600 when it is missing. -1, with errno set, on failure.
int OpenOwnerOnly(const std::string& path, int flags);
#endif

// Writes bytes to path: appended when append, else in place of its content. False on failure.
bool WriteOwnerOnlyFile(const std::string& path, std::string_view bytes, bool append);
