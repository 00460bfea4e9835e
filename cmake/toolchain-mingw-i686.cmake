# 32-bit Windows: a 32-bit scanner engine needs a 32-bit adapter.
set(ZRD_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MingwToolchain.cmake)
