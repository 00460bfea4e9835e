#pragma once
// Runs the linked host program (LinkedHost.cpp) as a separate process and collects what it did.
#include <filesystem>
#include <string>

struct TLinkedHostRun {
  int ExitStatus = -1;  // the process's exit status; -1 when it did not exit normally (Linux)
  std::string Output;   // standard output
  std::string Errors;   // standard error
};

// Runs program with the given calls in the current directory workFolder; the dynamic loader also
// searches libraryFolder when it is not empty (LD_LIBRARY_PATH on Linux, PATH on Windows).
TLinkedHostRun RunLinkedHost(const std::filesystem::path& program, const std::filesystem::path& workFolder,
                             const std::filesystem::path& libraryFolder, const std::string& calls);
