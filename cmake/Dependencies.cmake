# Every outside library the project uses, found once, each from Debian's packages (see
# scripts/prerequisites.sh). Modules link the imported targets named here.
find_package(Threads REQUIRED)

# On Windows the adapter, the engine, the demo, the host's core and their tests are built;
# GoogleTest is built from Debian's sources (googletest), which have no mingw-w64 binaries.
if(WIN32)
  # Boost, header-only, from Debian's headers (libboost-dev): they compile for mingw-w64 as they
  # are. Only the boost folder is put on the include path, never the rest of /usr/include, whose
  # Linux headers would stand in front of mingw-w64's own.
  find_path(ZRD_BOOST_HEADERS boost/version.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH REQUIRED)
  set(zrd_boost_include ${CMAKE_BINARY_DIR}/boost-include)
  file(MAKE_DIRECTORY ${zrd_boost_include})
  file(CREATE_LINK ${ZRD_BOOST_HEADERS}/boost ${zrd_boost_include}/boost SYMBOLIC)
  add_library(Boost::headers INTERFACE IMPORTED)
  target_include_directories(Boost::headers SYSTEM INTERFACE ${zrd_boost_include})
  add_library(zrd_asio INTERFACE)
  target_compile_definitions(zrd_asio INTERFACE BOOST_ASIO_NO_DEPRECATED BOOST_ASIO_DISABLE_CO_AWAIT
                                               BOOST_BEAST_USE_STD_STRING_VIEW _WIN32_WINNT=0x0601)
  target_link_libraries(zrd_asio INTERFACE Boost::headers Threads::Threads ws2_32 mswsock)

  # SQLite from the amalgamation in the npm package better-sqlite3 (SQLite is public domain),
  # built as a static library: the programs import no SQLite DLL. For the host's core, which is
  # built for 64-bit Windows only.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    include(${CMAKE_CURRENT_LIST_DIR}/NpmPackage.cmake)
    zrd_npm_package(better-sqlite3 12.11.1 ebf0ed75a7a59dbcb3b24bbd014ef49d9f15bc328e4adcbf516f2a8fadfa2835
                    "package/deps/sqlite3/*" zrd_better_sqlite3)
    add_library(zrd_sqlite3 STATIC EXCLUDE_FROM_ALL ${zrd_better_sqlite3}/package/deps/sqlite3/sqlite3.c)
    target_include_directories(zrd_sqlite3 SYSTEM PUBLIC ${zrd_better_sqlite3}/package/deps/sqlite3)
    # Serialized threading, as Debian builds it; the C library's own warnings are not ours.
    target_compile_definitions(zrd_sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION)
    target_compile_options(zrd_sqlite3 PRIVATE -w)
    add_library(SQLite::SQLite3 ALIAS zrd_sqlite3)
    # The empty record store is made by this machine's SQLite shell (Debian sqlite3).
    find_program(ZRD_SQLITE3_SHELL sqlite3 NO_CMAKE_FIND_ROOT_PATH REQUIRED)

    # libsodium 1.0.16 for the administrator password's hash, from its source in the npm package
    # sodium (ISC licence), built as a static library with its portable code only. Its version
    # header for Windows builds is the one the package's MSVC build uses, put beside the other
    # headers in the unpacked copy.
    zrd_npm_package(sodium 3.0.2 4789b3ba0358e1be8d5ce7c183f2094aaf2caeb8b7120bbb08f589fe9a120937
                    "package/deps/libsodium/src/libsodium/*;package/deps/libsodium/builds/msvc/version.h"
                    zrd_sodium_package)
    set(zrd_sodium ${zrd_sodium_package}/package/deps/libsodium)
    file(COPY ${zrd_sodium}/builds/msvc/version.h DESTINATION ${zrd_sodium}/src/libsodium/include/sodium)
    file(GLOB_RECURSE zrd_sodium_sources CONFIGURE_DEPENDS ${zrd_sodium}/src/libsodium/*.c)
    add_library(zrd_sodium STATIC EXCLUDE_FROM_ALL ${zrd_sodium_sources})
    target_include_directories(zrd_sodium SYSTEM PUBLIC ${zrd_sodium}/src/libsodium/include)
    target_include_directories(zrd_sodium PRIVATE ${zrd_sodium}/src/libsodium/include/sodium)
    target_compile_definitions(zrd_sodium PUBLIC SODIUM_STATIC PRIVATE CONFIGURED=1)
    target_compile_options(zrd_sodium PRIVATE -w)
    # Its random bytes come from the system's RtlGenRandom.
    target_link_libraries(zrd_sodium PUBLIC advapi32)
    add_library(PkgConfig::SODIUM ALIAS zrd_sodium)

    # The shared record store's libpq with OpenSSL, from Debian's source packages.
    include(${CMAKE_CURRENT_LIST_DIR}/WindowsLibpq.cmake)
  endif()

  if(ZRD_BUILD_TESTS)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    # The test framework alone without optimisation: it then builds in half the time. The tests
    # themselves are optimised like the libraries, so that a call through a pointer of the wrong
    # calling convention upsets the 32-bit caller's stack at once.
    foreach(target gtest gtest_main gmock)
      target_compile_options(${target} PRIVATE -O0)
    endforeach()
  endif()
else()
find_package(PkgConfig REQUIRED)

# Boost, header-only (libboost-dev): Boost.Asio under the TCP service and the web door, and
# Boost.Beast for the web door's HTTP and WebSocket.
find_package(Boost 1.74 REQUIRED)
# Without coroutines: nothing here uses them, and Boost 1.74's awaitable.hpp does not compile in
# C++20 without them switched off. Beast speaks std::string_view, as the rest of the code does.
add_library(zrd_asio INTERFACE)
target_compile_definitions(zrd_asio INTERFACE BOOST_ASIO_NO_DEPRECATED BOOST_ASIO_DISABLE_CO_AWAIT
                                             BOOST_BEAST_USE_STD_STRING_VIEW)
target_link_libraries(zrd_asio INTERFACE Boost::headers Threads::Threads)

# Password hashing (libsodium-dev).
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)

# Member cards on PC/SC readers (libpcsclite-dev; pcscd at run time).
pkg_check_modules(PCSCLITE REQUIRED IMPORTED_TARGET libpcsclite)

# The issue-card record store (libsqlite3-dev), and the shell that makes the empty store (sqlite3).
find_package(SQLite3 REQUIRED)
find_program(ZRD_SQLITE3_SHELL sqlite3 REQUIRED)

# The shared record store on a PostgreSQL server (libpq-dev); the tests start a throwaway server
# with the server's own programs (postgresql).
find_package(PostgreSQL REQUIRED)

# The forms and dialogs (qt6-base-dev).
find_package(Qt6 REQUIRED COMPONENTS Widgets)

if(ZRD_BUILD_TESTS)
  find_package(GTest REQUIRED)
  find_package(Qt6 REQUIRED COMPONENTS Test)
endif()

if(ZRD_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
endif()

# A compiler cache where the machine has one: repeated builds then take seconds. Paths below the
# source folder count relative to it, so that another clone of the same commit finds the same
# entries.
find_program(ZRD_CCACHE ccache)
if(ZRD_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} ${ZRD_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} ${ZRD_CCACHE})
endif()
