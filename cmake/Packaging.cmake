# Packages made by CPack from the install rules: on Linux the Debian package zrd700k, which puts
# the runnable folder read-only under /opt/zrd700k and adds the commands and menu entries; on
# Windows the zip of the programs, the DLLs, the demo, the public header and a short how-to. scripts/package.sh
# makes both.
set(CPACK_PACKAGE_NAME zrd700k)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "TavrinMovo")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Identity-card reader, door lock and member-card interfaces for a hotel PMS")
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${PROJECT_BINARY_DIR}/packaging/README.txt @ONLY)
  install(FILES
    ${PROJECT_SOURCE_DIR}/adapter/include/ZRD_700K.h
    ${PROJECT_SOURCE_DIR}/adapter/ZRD_700K.def
    ${PROJECT_BINARY_DIR}/packaging/README.txt
    DESTINATION .)
  include(CPack)
  return()
endif()

# Only the build for installing has a package: the runnable folder's install (cmake --install
# with a prefix of one's own) stays the folder alone.
if(NOT ZRD_USER_DATA_FOLDER)
  return()
endif()

set(ZRD_INSTALL_FOLDER /opt/zrd700k)
set(CMAKE_INSTALL_PREFIX ${ZRD_INSTALL_FOLDER} CACHE PATH "Where the package puts the programs" FORCE)
set(CPACK_PACKAGING_INSTALL_PREFIX ${ZRD_INSTALL_FOLDER})
# The commands, menu entries and documents go to absolute system folders: staged, never written
# into this machine's own /usr or /etc.
set(CPACK_SET_DESTDIR ON)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "TavrinMovo interface team <interfaces@tavrinmovo.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Below the summary line (CPACK_PACKAGE_DESCRIPTION_SUMMARY), which CPack puts first.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Desktop services that stand beside a hotel property-management system and
lend it a device over TCP: the police identity-card reader (zrd700k-police),
the door lock card encoder (zrd700k-doorlock) and the member-card reader
(zrd700k-member), each with a virtual device for trying the integration
without hardware, the adapter library libZRD_700K.so with its virtual
scanner engine, and the PMS stand-in pms_client.")
# Depends from the shared libraries the programs link, and a font for the windows' Chinese text
# (Qt finds no CJK glyphs in Debian's default fonts).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/conffiles)

add_subdirectory(packaging)
include(CPack)
