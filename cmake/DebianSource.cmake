# Sources that the Windows build compiles itself and Debian has only as source packages (libpq and
# OpenSSL) come from Debian's own archive: `apt-get source --download-only` at configure time, with
# a private apt configuration in the build folder whose entries are the machine's own apt entries
# turned into deb-src ones (so no host is named here and the machine's apt state is left alone).
# Each is pinned by its Debian version and by the SHA-256 of its upstream tarball, which is checked
# before anything in it is used. Nothing fetched is committed.
#
#   zrd_debian_source(PACKAGE VERSION TARBALL SHA256 FOLDER OUT_VAR)
#
# Unpacks TARBALL (the package's .orig tarball, whose top folder is FOLDER) and sets OUT_VAR to
# that folder. A tarball whose SHA-256 differs stops the configure with both values; it
# is removed, so that the next configure fetches it again. Once unpacked, later configures use the
# copy in the build folder without asking apt.
find_program(ZRD_APT_GET apt-get)

# The machine's apt entries as deb-src entries, and their source indexes, in the folder given.
function(zrd_debian_source_lists apt)
  file(REMOVE_RECURSE ${apt}/sources)
  file(MAKE_DIRECTORY ${apt}/sources ${apt}/lists/partial ${apt}/cache/archives/partial)
  file(GLOB entries /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources)
  foreach(entry IN LISTS entries)
    file(READ ${entry} text)
    get_filename_component(name ${entry} NAME)
    if(name MATCHES "\\.sources$")
      string(REGEX REPLACE "(^|\n)Types:[ \t]*deb[ \t]*(\n|$)" "\\1Types: deb-src\\2" text "${text}")
    else()
      string(REGEX REPLACE "(^|\n)deb[ \t]" "\\1deb-src " text "${text}")
    endif()
    file(WRITE ${apt}/sources/${name} "${text}")
  endforeach()
  # A source that has no source index (a third party's) fails here without harm: the package's
  # own fetch below says whether what is needed was found.
  execute_process(COMMAND ${ZRD_APT_GET} ${ZRD_APT_OPTIONS} -q update
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(STATUS "apt-get update of the source indexes ended with ${result}: ${output}")
  endif()
endfunction()

function(zrd_debian_source package version tarball sha256 folder out_var)
  set(cache ${CMAKE_BINARY_DIR}/debian-source)
  set(apt ${cache}/apt)
  set(unpacked ${cache}/${folder})
  if(EXISTS ${cache}/${tarball})
    file(SHA256 ${cache}/${tarball} found)
  endif()
  if(NOT EXISTS ${cache}/${tarball} OR NOT found STREQUAL sha256)
    if(NOT ZRD_APT_GET)
      message(FATAL_ERROR "apt-get is needed to fetch the source of ${package} ${version}")
    endif()
    file(REMOVE_RECURSE ${unpacked} ${cache}/${tarball})
    set(ZRD_APT_OPTIONS -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=${apt}/sources
        -o Dir::State::Lists=${apt}/lists -o Dir::Cache=${apt}/cache -o APT::Sandbox::User=root)
    if(NOT EXISTS ${apt}/lists/.updated)
      zrd_debian_source_lists(${apt})
      file(TOUCH ${apt}/lists/.updated)
    endif()
    message(STATUS "Fetching the source of ${package} ${version} with apt-get source")
    execute_process(COMMAND ${ZRD_APT_GET} ${ZRD_APT_OPTIONS} -q source --download-only ${package}=${version}
                    WORKING_DIRECTORY ${cache} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0 OR NOT EXISTS ${cache}/${tarball})
      # The index may be old: it is fetched anew at the next configure.
      file(REMOVE ${apt}/lists/.updated)
      message(FATAL_ERROR "apt-get source ${package}=${version} failed (${result}); when the archive has a newer "
                          "version only, pin that one in cmake/Dependencies.cmake: ${output}")
    endif()
    file(SHA256 ${cache}/${tarball} found)
    if(NOT found STREQUAL sha256)
      file(REMOVE ${cache}/${tarball})
      message(FATAL_ERROR "${tarball}: its SHA-256 is ${found}, not the pinned ${sha256}; nothing of it is used")
    endif()
  endif()
  if(NOT EXISTS ${unpacked}/.unpacked)
    file(REMOVE_RECURSE ${unpacked})
    file(ARCHIVE_EXTRACT INPUT ${cache}/${tarball} DESTINATION ${cache})
    file(TOUCH ${unpacked}/.unpacked)
  endif()
  set(${out_var} ${unpacked} PARENT_SCOPE)
endfunction()
