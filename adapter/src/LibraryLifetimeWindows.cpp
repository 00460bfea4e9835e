// Start-up and shut-down of the adapter library, run by the loader through DllMain.
//
// When the engine is missing, not loadable or lacks a function, DllMain answers FALSE: loading
// the adapter fails, and a program linked to it at load time does not start.
#include "AdapterState.h"

// After the adapter's headers: <windows.h> would turn their DeleteFile into DeleteFileA.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      return StartAdapter().empty() ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
      // At process end (reserved set) other threads were stopped wherever they were, perhaps
      // inside an export holding the lock; the system releases the engine itself then.
      if (reserved == nullptr) StopAdapter();
      return TRUE;
    default:
      return TRUE;
  }
}
