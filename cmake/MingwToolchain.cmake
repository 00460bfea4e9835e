# Cross-compiling for Windows with Debian's mingw-w64 (posix thread model, so the C++ standard
# library has std::thread and std::mutex). Included by the per-architecture toolchain files, which
# set ZRD_MINGW_TRIPLE first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${ZRD_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZRD_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZRD_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZRD_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes (libgcc, libstdc++, winpthread) are linked in, so the libraries and
# programs import nothing but Windows' own system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
