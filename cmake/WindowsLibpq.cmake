# libpq for the 64-bit Windows build, with TLS: OpenSSL's two libraries (static, no modules, no
# engines, no programs or tests) and PostgreSQL's client library built from Debian's source
# packages (cmake/DebianSource.cmake) with the mingw-w64 toolchain, in the build folder, once:
# a later build finds them built. libpq is libpq.dll, OpenSSL linked into it, shipped beside the
# programs: it brings its own small pthread functions, which a static link would mix up with
# mingw's winpthread under the C++ runtime. Defines PostgreSQL::PostgreSQL,
# ZRD_LIBPQ_DLL and ZRD_LIBPQ_SYSCONFDIR.
include(ExternalProject)
include(${CMAKE_CURRENT_LIST_DIR}/DebianSource.cmake)

zrd_debian_source(openssl 3.0.22-1~deb12u2 openssl_3.0.22.orig.tar.gz
                  67ebca7e50d17383028045486653492195b83db95f8558709701bb47b5c1ef81 openssl-3.0.22 zrd_openssl_source)
zrd_debian_source(postgresql-15 15.20-0+deb12u1 postgresql-15_15.20.orig.tar.bz2
                  30e65cbbb771a39b553ed2df7e65622e65647aed55dbc19bd0fe853ff0a08442 postgresql-15.20 zrd_postgresql_source)

find_program(ZRD_MAKE make REQUIRED)
find_program(ZRD_PERL perl REQUIRED)
# Their own make runs beside Ninja's jobs, as many as the build is given.
if(DEFINED ENV{CMAKE_BUILD_PARALLEL_LEVEL})
  set(zrd_make_jobs $ENV{CMAKE_BUILD_PARALLEL_LEVEL})
else()
  cmake_host_system_information(RESULT zrd_make_jobs QUERY NUMBER_OF_LOGICAL_CORES)
endif()
set(zrd_make ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} ${ZRD_MAKE} -j${zrd_make_jobs})
set(zrd_cc ${CMAKE_C_COMPILER})
find_program(ZRD_CCACHE ccache)
if(ZRD_CCACHE)
  set(zrd_cc "${ZRD_CCACHE} ${CMAKE_C_COMPILER}")
endif()
set(zrd_libpq_build ${CMAKE_BINARY_DIR}/libpq-build)

# OpenSSL's configuration file is read from OPENSSLDIR by libpq: the folder of Windows' own
# default, which only an administrator can make, so that no user can plant one for the programs;
# the folders of modules and engines (neither is built) likewise. They are given to make, as
# Configure takes only this machine's absolute paths (its --prefix is never installed to).
ExternalProject_Add(zrd_openssl_build
  SOURCE_DIR ${zrd_openssl_source}
  BINARY_DIR ${zrd_libpq_build}/openssl
  CONFIGURE_COMMAND ${ZRD_PERL} <SOURCE_DIR>/Configure mingw64 --prefix=${zrd_libpq_build}/openssl-unused
    "CC=${zrd_cc}" AR=${CMAKE_AR} RANLIB=${CMAKE_RANLIB} RC=${CMAKE_RC_COMPILER}
    no-shared no-module no-tests no-legacy no-engine no-dso no-capieng no-ui-console no-comp
  BUILD_COMMAND ${zrd_make} "OPENSSLDIR=C:/Program Files/Common Files/SSL"
    "ENGINESDIR=C:/Program Files/OpenSSL/lib/engines-3" "MODULESDIR=C:/Program Files/OpenSSL/lib/ossl-modules"
    build_libs
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS <BINARY_DIR>/libssl.a <BINARY_DIR>/libcrypto.a
  LOG_CONFIGURE ON LOG_BUILD ON LOG_OUTPUT_ON_FAILURE ON)

# libpq reads the system's service file (pg_service.conf) from its sysconfdir when PGSYSCONFDIR is
# not set: a folder only an administrator can make, too.
set(ZRD_LIBPQ_SYSCONFDIR "C:/Program Files/Common Files/postgresql")
# Only the parts the client library needs, and its three public headers copied to a folder of
# their own: PostgreSQL's other headers (common/, port/, ...) stay off the include path.
set(zrd_libpq_include ${zrd_libpq_build}/include)
file(MAKE_DIRECTORY ${zrd_libpq_include})
set(zrd_libpq_folder ${zrd_libpq_build}/postgresql/src/interfaces/libpq)
ExternalProject_Add(zrd_libpq_build
  SOURCE_DIR ${zrd_postgresql_source}
  BINARY_DIR ${zrd_libpq_build}/postgresql
  DEPENDS zrd_openssl_build
  CONFIGURE_COMMAND <SOURCE_DIR>/configure --host=${ZRD_MINGW_TRIPLE} "CC=${zrd_cc}" --without-readline
    --without-zlib --without-icu --with-ssl=openssl
    "--sysconfdir=${ZRD_LIBPQ_SYSCONFDIR}"
    --with-includes=${zrd_openssl_source}/include:${zrd_libpq_build}/openssl/include
    --with-libraries=${zrd_libpq_build}/openssl
  BUILD_COMMAND ${zrd_make} -C src/include
    COMMAND ${zrd_make} -C src/common
    COMMAND ${zrd_make} -C src/port
    COMMAND ${zrd_make} -C src/interfaces/libpq
  INSTALL_COMMAND ${CMAKE_COMMAND} -E copy <SOURCE_DIR>/src/interfaces/libpq/libpq-fe.h
    <SOURCE_DIR>/src/include/postgres_ext.h <BINARY_DIR>/src/include/pg_config_ext.h ${zrd_libpq_include}
  BUILD_BYPRODUCTS ${zrd_libpq_folder}/libpq.dll ${zrd_libpq_folder}/libpq.a
  LOG_CONFIGURE ON LOG_BUILD ON LOG_OUTPUT_ON_FAILURE ON)

add_library(PostgreSQL::PostgreSQL SHARED IMPORTED)
set_target_properties(PostgreSQL::PostgreSQL PROPERTIES
  IMPORTED_LOCATION ${zrd_libpq_folder}/libpq.dll
  IMPORTED_IMPLIB ${zrd_libpq_folder}/libpq.a
  INTERFACE_INCLUDE_DIRECTORIES ${zrd_libpq_include})
add_dependencies(PostgreSQL::PostgreSQL zrd_libpq_build)
set(ZRD_LIBPQ_DLL ${zrd_libpq_folder}/libpq.dll)
