#pragma once
// Where the running code lies (Linux): the program's file and the file of the library that holds
// a given function, so that a program or library finds the files that lie beside it.
#include <string>

// The full path of the running program's file; empty when the system cannot tell.
std::string ProgramFilePath();

// The full path of the library (or program) whose code holds address; empty when the system
// cannot tell. A library opened by a relative path is named relative to the directory current
// when it was opened, which is still current while its constructors run.
std::string FileHoldingAddress(const void* address);
