# Sources that the Windows build needs beyond Debian's packages come from npm registry packages,
# fetched at configure time with `npm pack` into the build folder, pinned by version and by the
# SHA-256 of the tarball, and checked before anything in them is used. Nothing fetched is committed.
#
#   zrd_npm_package(NAME VERSION SHA256 PATTERN OUT_VAR)
#
# Unpacks the files of the package matching PATTERN (a path inside the tarball, "package/..."),
# and sets OUT_VAR to the folder that holds the tarball's "package/" folder. A tarball whose
# SHA-256 differs stops the configure with both values; it is removed, so that the next configure
# fetches it again.
find_program(ZRD_NPM npm)

function(zrd_npm_package name version sha256 pattern out_var)
  set(cache ${CMAKE_BINARY_DIR}/npm-cache)
  set(tarball ${cache}/${name}-${version}.tgz)
  set(unpacked ${cache}/${name}-${version})
  if(EXISTS ${tarball})
    file(SHA256 ${tarball} found)
  endif()
  if(NOT EXISTS ${tarball} OR NOT found STREQUAL sha256)
    if(NOT ZRD_NPM)
      message(FATAL_ERROR "npm is needed to fetch ${name}@${version}: run scripts/prerequisites.sh")
    endif()
    file(REMOVE_RECURSE ${unpacked} ${tarball})
    file(MAKE_DIRECTORY ${cache})
    message(STATUS "Fetching ${name}@${version} with npm pack")
    execute_process(COMMAND ${ZRD_NPM} pack ${name}@${version} --silent --pack-destination ${cache}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0 OR NOT EXISTS ${tarball})
      message(FATAL_ERROR "npm pack ${name}@${version} failed (${result}): ${output}")
    endif()
    file(SHA256 ${tarball} found)
    if(NOT found STREQUAL sha256)
      file(REMOVE ${tarball})
      message(FATAL_ERROR "${name}@${version}: the tarball's SHA-256 is ${found}, not the pinned ${sha256}; "
                          "nothing of it is used")
    endif()
  endif()
  if(NOT EXISTS ${unpacked}/.unpacked)
    file(REMOVE_RECURSE ${unpacked})
    file(ARCHIVE_EXTRACT INPUT ${tarball} DESTINATION ${unpacked} PATTERNS ${pattern})
    file(TOUCH ${unpacked}/.unpacked)
  endif()
  set(${out_var} ${unpacked} PARENT_SCOPE)
endfunction()
