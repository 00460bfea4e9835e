#include "AdapterPlatform.h"

#include <windows.h>
// <windows.h> names DeleteFile as a macro for DeleteFileA; ours is the function declared above.
#undef DeleteFile

namespace {

// The system names files in the ANSI code page with buffers of this many bytes.
constexpr DWORD PathBufferSize = MAX_PATH;

// The full path of the module's file; empty when the system cannot tell or it does not fit.
std::string ModuleFilePath(HMODULE module) {
  char path[PathBufferSize];
  const DWORD length = GetModuleFileNameA(module, path, PathBufferSize);
  if (length == 0 || length >= PathBufferSize) return {};
  return std::string(path, length);
}

std::string SystemMessage(DWORD code) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = "error " + std::to_string(code);
  if (length > 0 && text != nullptr) message += ": " + std::string(text, length);
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message;
}

}  // namespace

void TAdapterMutex::lock() { AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&lock_)); }

void TAdapterMutex::unlock() { ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&lock_)); }

static_assert(sizeof(SRWLOCK) == sizeof(void*), "an SRWLOCK is one pointer");

std::string AdapterFilePath() {
  HMODULE adapter = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&AdapterFilePath), &adapter))
    return {};
  return ModuleFilePath(adapter);
}

std::string ProgramFilePath() { return ModuleFilePath(nullptr); }

void* OpenLibrary(const char* path, std::string& error) {
  // Exactly this file; what it needs in turn only from its own folder and the system's.
  HMODULE library = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (library == nullptr) error = SystemMessage(GetLastError());
  return library;
}

void* FindFunction(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

void DeleteFile(const char* path) {
  if (*path != '\0') DeleteFileA(path);  // a missing file is no error
}

bool FileExists(const char* path) {
  if (*path == '\0') return false;
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}
