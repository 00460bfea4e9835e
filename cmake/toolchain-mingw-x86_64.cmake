# 64-bit Windows. The tests run under 64-bit Wine, started by its own loader: Debian's `wine`
# starts the 32-bit loader first, which a kernel without 32-bit support refuses.
set(ZRD_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MingwToolchain.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
