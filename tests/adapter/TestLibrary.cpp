/*
 * Puts each system's library loader behind the same untyped handle: the Win32 calls on Windows,
 * the dl functions elsewhere. A handle from opening or from referencing a library counts as one
 * reference, so each needs a close of its own before the library can unload.
 */
#include "TestLibrary.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>

void* OpenTestLibrary(const std::filesystem::path& file, bool) {
  HMODULE library = LoadLibraryW(file.c_str());
  if (library == nullptr)
    throw std::runtime_error("cannot load " + file.string() + ": error " + std::to_string(GetLastError()));
  return library;
}

void* TestLibraryFunction(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseTestLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

void* ReferenceLoadedLibrary(const std::filesystem::path& file) {
  HMODULE library = nullptr;
  // With flags of 0 a successful call adds a reference, which the caller must give back.
  return GetModuleHandleExW(0, file.c_str(), &library) ? library : nullptr;
}
#else
#include <dlfcn.h>

void* OpenTestLibrary(const std::filesystem::path& file, bool global) {
  // RTLD_NOW resolves the undefined symbols here, so a library that lacks one fails now and not at
  // a later call.
  void* library = dlopen(file.c_str(), RTLD_NOW | (global ? RTLD_GLOBAL : RTLD_LOCAL));
  if (library == nullptr) throw std::runtime_error(std::string("cannot load ") + file.string() + ": " + dlerror());
  return library;
}

void* TestLibraryFunction(void* library, const char* name) { return dlsym(library, name); }

void CloseTestLibrary(void* library) { dlclose(library); }

void* ReferenceLoadedLibrary(const std::filesystem::path& file) {
  return dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
}
#endif
