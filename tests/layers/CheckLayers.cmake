# Fails when a module includes a header of a layer above its own, or of a sibling module of its
# own layer (one run mode's folder including another's). Layers, lowest first, as the Layers section of
# docs/architecture.md lists them; siblings share a number and differ in name.
#
#   cmake -DROOT=<source tree> -P CheckLayers.cmake
#
# A quoted include is looked up as the build finds it: beside the including file, then under
# host/, the tree's root and the public include folders of the engine and the adapter. Includes
# found nowhere in the tree (generated files, system headers) are not checked.
if(NOT ROOT)
  message(FATAL_ERROR "ROOT, the source tree to check, is missing")
endif()

# Longest prefixes first, should a folder lie inside another's. The two fronts are siblings:
# neither includes the other.
set(layers
  "host/qt|7|qt"
  "host/win32|7|win32"
  "common|0|common"
  "engine|1|engine"
  "adapter|2|adapter"
  "host/platform|3|platform"
  "host/frame|4|frame"
  "host/service|5|service"
  "host/forms|5|forms"
  "host/police|6|police"
  "host/doorlock|6|doorlock"
  "host/member|6|member"
  "host/web|6|web"
  "host/app|9|app")

# Sets <prefix>_rank and <prefix>_module for a path relative to ROOT; empty outside every layer.
function(layer_of path prefix)
  set(rank "")
  set(module "")
  foreach(entry IN LISTS layers)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 folder)
    if(path MATCHES "^${folder}/")
      list(GET fields 1 rank)
      list(GET fields 2 module)
      break()
    endif()
  endforeach()
  set(${prefix}_rank "${rank}" PARENT_SCOPE)
  set(${prefix}_module "${module}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${ROOT}"
  "${ROOT}/common/*.h" "${ROOT}/common/*.cpp" "${ROOT}/common/*.c"
  "${ROOT}/engine/*.h" "${ROOT}/engine/*.cpp"
  "${ROOT}/adapter/*.h" "${ROOT}/adapter/*.cpp" "${ROOT}/adapter/*.c"
  "${ROOT}/host/*.h" "${ROOT}/host/*.cpp")
list(SORT sources)

set(failures 0)
foreach(source IN LISTS sources)
  layer_of("${source}" own)
  if(own_rank STREQUAL "")
    continue()
  endif()
  get_filename_component(folder "${ROOT}/${source}" DIRECTORY)
  file(STRINGS "${ROOT}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${line}")
    set(found "")
    foreach(base "${folder}" "${ROOT}/host" "${ROOT}" "${ROOT}/engine/include" "${ROOT}/adapter/include")
      if(EXISTS "${base}/${header}")
        file(RELATIVE_PATH found "${ROOT}" "${base}/${header}")
        break()
      endif()
    endforeach()
    if(found STREQUAL "")
      continue()
    endif()
    layer_of("${found}" their)
    if(their_rank STREQUAL "")
      continue()
    endif()
    if(their_rank GREATER own_rank)
      message("${source} includes ${header}: ${their_module} lies above ${own_module}")
      math(EXPR failures "${failures} + 1")
    elseif(their_rank EQUAL own_rank AND NOT their_module STREQUAL own_module)
      message("${source} includes ${header}: ${their_module} is a sibling of ${own_module}")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} includes break the layer order")
endif()
list(LENGTH sources count)
message("layers: ${count} files hold the layer order")
