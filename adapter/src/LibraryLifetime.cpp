// Start-up and shut-down of the adapter library, run by the loader when it loads and unloads it.
//
// A loader cannot be told that a library failed to start. So when the engine is missing or
// incomplete, a program that exports the host marker (it linked the adapter at load time and
// cannot run without it) is ended here with the reason on standard error; any other program keeps
// the library loaded, and every export fails.
#include <string>

#include "AdapterPlatform.h"
#include "AdapterState.h"

namespace {

__attribute__((constructor)) void LibraryStartup() {
  const std::string error = StartAdapter();
  if (!error.empty() && ProgramAsksToEndOnStartupFailure()) EndProgram("ZRD_700K: " + error);
}

__attribute__((destructor)) void LibraryShutdown() { StopAdapter(); }

}  // namespace
