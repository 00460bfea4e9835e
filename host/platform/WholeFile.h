#pragma once
// Replacing a file's whole content so that a crash leaves the old file or the new one, never a
// part: a temporary file beside it ("<target>.tmp<pid>-<n>"), written and synced, then one rename,
// then the folder synced. The writer holds its temporary file locked (flock; on Windows, open
// without sharing) until it is done with it, so that a temporary file nobody holds is one that a
// killed program left behind.
#include <string>
#include <string_view>

// A replaced file keeps its mode; a new one is readable and writable by its owner only, whatever
// the umask. False, with errno set, when it could not be written; the old file then stays as it
// was. Removes the temporary files that killed writers left beside target first.
bool ReplaceFileWhole(const std::string& target, std::string_view content);

// Removes the temporary files beside target that no writer holds any more. What cannot be
// removed stays; nothing is reported.
void RemoveAbandonedTemporaryFiles(const std::string& target);
