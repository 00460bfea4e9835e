#pragma once
// What the adapter asks of the operating system: its own file, the program's file, loading a
// library by full path, and ending the program when the adapter cannot start.
#include <string>

// Full path of the file the adapter library was loaded from; empty when the system cannot tell.
std::string AdapterFilePath();

// Full path of the running program's file; empty when the system cannot tell.
std::string ProgramFilePath();

// Loads the library at path (no search of other folders), resolving all its symbols now and
// keeping them to itself. On failure returns null and sets error to the system's reason.
void* OpenLibrary(const char* path, std::string& error);

// The function of that name in the library; null when it has none.
void* FindFunction(void* library, const char* name);

void CloseLibrary(void* library);

// Deletes the file, if there is one; an empty path names none.
void DeleteFile(const char* path);

bool FileExists(const char* path);

// Whether the program exports the host marker, asking to be ended when the adapter cannot start.
bool ProgramAsksToEndOnStartupFailure();

// Writes the message and a line end to standard error and ends the process at once with status 1.
[[noreturn]] void EndProgram(const std::string& message);
