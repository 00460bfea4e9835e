#pragma once
// What the adapter asks of the operating system: its own file, the program's file, loading a
// library by full path, files, the process-wide lock, and (on Linux) ending the program when the
// adapter cannot start. AdapterPlatform.cpp is Linux's, AdapterPlatformWindows.cpp Windows'.
#include <string>
#include <string_view>

#ifdef _WIN32
inline constexpr char PathSeparator = '\\';
inline constexpr std::string_view EngineFileName = "Vexlo.dll";

// The adapter's lock. It is constant-initialised, so it is ready before the library's start-up
// whatever order initialisers run in; mingw's std::mutex cannot be (its constructor is not
// constexpr), a slim reader/writer lock can.
class TAdapterMutex {
 public:
  constexpr TAdapterMutex() = default;
  TAdapterMutex(const TAdapterMutex&) = delete;
  TAdapterMutex& operator=(const TAdapterMutex&) = delete;
  void lock();
  void unlock();

 private:
  void* lock_ = nullptr;  // an SRWLOCK: one pointer, zero when free
};
#else
#include <mutex>

inline constexpr char PathSeparator = '/';
inline constexpr std::string_view EngineFileName = "libVexlo.so";
using TAdapterMutex = std::mutex;
#endif

// Full path of the file the adapter library was loaded from; empty when the system cannot tell.
std::string AdapterFilePath();

#ifdef _WIN32
// Full path of the running program's file; empty when the system cannot tell.
std::string ProgramFilePath();
#else
#include "common/OwnFile.h"  // ProgramFilePath
#endif

// Loads the library at path (no search of other folders), resolving all its symbols now and
// keeping them to itself. On failure returns null and sets error to the system's reason.
void* OpenLibrary(const char* path, std::string& error);

// The function of that name in the library; null when it has none.
void* FindFunction(void* library, const char* name);

void CloseLibrary(void* library);

// Deletes the file, if there is one; an empty path names none.
void DeleteFile(const char* path);

bool FileExists(const char* path);

#ifndef _WIN32
// Whether the program exports the host marker, asking to be ended when the adapter cannot start.
bool ProgramAsksToEndOnStartupFailure();

// Writes the message and a line end to standard error and ends the process at once with status 1.
[[noreturn]] void EndProgram(const std::string& message);
#endif
