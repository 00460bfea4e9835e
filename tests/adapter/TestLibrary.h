#pragma once
// Loading a library file and finding its functions as an outside program does (dlopen on Linux,
// LoadLibrary on Windows), and the file names the adapter and its engine have on each system.
#include <filesystem>
#include <string>
#include <type_traits>

#ifdef _WIN32
inline const std::string Separator = "\\";
inline const std::string AdapterFileName = "ZRD_700K.dll";
inline const std::string EngineFileName = "Vexlo.dll";
inline const std::string LinkedHostFileName = "zrd_linked_host.exe";
#else
inline const std::string Separator = "/";
inline const std::string AdapterFileName = "libZRD_700K.so";
inline const std::string EngineFileName = "libVexlo.so";
inline const std::string LinkedHostFileName = "zrd_linked_host";
#endif

// Whether a function pointer type has the calling convention of the adapter's and the engine's
// functions: __stdcall on Windows. Called through a pointer of another convention, a 32-bit
// function leaves the caller's stack unbalanced; elsewhere there is one convention.
template <typename TPointer>
struct TIsLibraryConvention : std::false_type {};
#ifdef _WIN32
template <typename TResult, typename... TArguments>
struct TIsLibraryConvention<TResult(__stdcall*)(TArguments...)> : std::true_type {};
#else
template <typename TResult, typename... TArguments>
struct TIsLibraryConvention<TResult (*)(TArguments...)> : std::true_type {};
#endif

// Loads the library file, running its start-up. global (Linux only): its symbols also serve the
// libraries loaded after it. Throws std::runtime_error with the system's reason when it cannot.
void* OpenTestLibrary(const std::filesystem::path& file, bool global = false);

// The function of that name; null when the library has none.
void* TestLibraryFunction(void* library, const char* name);

void CloseTestLibrary(void* library);

// One more reference to a library the process has loaded already; null when it has not.
void* ReferenceLoadedLibrary(const std::filesystem::path& file);
