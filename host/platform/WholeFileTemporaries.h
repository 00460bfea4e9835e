#pragma once
// The temporary files that a whole-file replacement writes beside its target before it renames
// them over it: how they are named, and finding those of a target that a writer left behind.
#include <functional>
#include <string>

// target + ".tmp" + "<process>-<n>": the name of a replacement's temporary file.
std::string TemporaryFileName(const std::string& target, unsigned long processId, unsigned number);

// Calls visit with the path of each file beside target named as its temporary files are.
void ForEachTemporaryFile(const std::string& target, const std::function<void(const std::string& path)>& visit);
