#pragma once
// Replacing a file's whole content so that a crash leaves the old file or the new one, never a
// part: a temporary file beside it, written and synced, then one rename, then the folder synced.
#include <sys/types.h>

#include <string>
#include <string_view>

// The new file gets mode, exactly when exactMode (a replaced file keeps its own), else subject to
// the umask. False, with errno set, when it could not be written; the old file then stays as it was.
bool ReplaceFileWhole(const std::string& target, std::string_view content, mode_t mode, bool exactMode);
