# 32-bit Windows: a 32-bit scanner engine needs a 32-bit adapter. The tests run under 32-bit Wine
# (Debian's wine32), in a Wine prefix made while it was installed.
set(ZRD_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MingwToolchain.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
