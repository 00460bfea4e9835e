#include "LinkedHostRun.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdlib>

#include "TempFolder.h"

TLinkedHostRun RunLinkedHost(const std::filesystem::path& program, const std::filesystem::path& workFolder,
                             const std::filesystem::path& libraryFolder, const std::string& calls) {
  // The test's own temporary paths hold no characters a shell would read.
#ifdef _WIN32
  // cmd.exe; Windows looks for a program's libraries in its folder and then along PATH.
  std::string command = "cd /d \"" + workFolder.string() + "\" && ";
  if (!libraryFolder.empty()) command += "set \"PATH=" + libraryFolder.string() + ";%PATH%\" && ";
  command += "\"" + program.string() + "\" " + calls + " >output.txt 2>errors.txt";
#else
  std::string command = "cd '" + workFolder.string() + "' && ";
  if (!libraryFolder.empty()) command += "LD_LIBRARY_PATH='" + libraryFolder.string() + "' ";
  command += "'" + program.string() + "' " + calls + " >output.txt 2>errors.txt";
#endif
  const int status = std::system(command.c_str());

  TLinkedHostRun run;
#ifdef _WIN32
  run.ExitStatus = status;  // the program's exit code, or the status that kept it from starting
#else
  if (status != -1 && WIFEXITED(status)) run.ExitStatus = WEXITSTATUS(status);
#endif
  run.Output = ReadFileBytes(workFolder / "output.txt");
  run.Errors = ReadFileBytes(workFolder / "errors.txt");
#ifdef _WIN32
  // The program writes text, with CR LF line ends on Windows.
  for (std::string* text : {&run.Output, &run.Errors}) std::erase(*text, '\r');
#endif
  std::filesystem::remove(workFolder / "output.txt");
  std::filesystem::remove(workFolder / "errors.txt");
  return run;
}
