# Checks that a shared library exports exactly the expected names.
# Usage: cmake -DLIBRARY=<file> -DEXPECTED=<name;name;...> -P CheckExports.cmake
execute_process(COMMAND nm -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^ \n]+\n" lines "${symbols}")
set(exported "")
foreach(line IN LISTS lines)
  string(STRIP "${line}" name)
  list(APPEND exported ${name})
endforeach()
list(SORT exported)
set(expected ${EXPECTED})
list(SORT expected)
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "${LIBRARY} exports\n  ${exported}\nexpected exactly\n  ${expected}")
endif()
