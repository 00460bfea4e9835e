#include "LinkedHostRun.h"

#include <sys/wait.h>

#include <cstdlib>

#include "TempFolder.h"

TLinkedHostRun RunLinkedHost(const std::filesystem::path& program, const std::filesystem::path& workFolder,
                             const std::filesystem::path& libraryFolder, const std::string& calls) {
  // The test's own temporary paths hold no characters a shell would read.
  std::string command = "cd '" + workFolder.string() + "' && ";
  if (!libraryFolder.empty()) command += "LD_LIBRARY_PATH='" + libraryFolder.string() + "' ";
  command += "'" + program.string() + "' " + calls + " >output.txt 2>errors.txt";
  const int status = std::system(command.c_str());

  TLinkedHostRun run;
  if (status != -1 && WIFEXITED(status)) run.ExitStatus = WEXITSTATUS(status);
  run.Output = ReadFileBytes(workFolder / "output.txt");
  run.Errors = ReadFileBytes(workFolder / "errors.txt");
  std::filesystem::remove(workFolder / "output.txt");
  std::filesystem::remove(workFolder / "errors.txt");
  return run;
}
