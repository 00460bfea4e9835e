# Runs the demo in a folder of its own (the card photo is written there) and compares what it
# prints, line by line, with the expected file. In that file "@DIST@" stands for the demo's own
# folder as a Windows path under Wine (drive Z: is the root of the file system).
# Usage: cmake -DEMULATOR=<wine|...> -DDEMO=<zrd_demo.exe> -DARGUMENTS=<argument|...> -DEXPECTED=<file>
#        -DWORK=<folder> -P CheckDemoOutput.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
string(REPLACE "|" ";" arguments "${ARGUMENTS}")
string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(COMMAND ${emulator} ${DEMO} ${arguments} WORKING_DIRECTORY ${WORK}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zrd_demo ${arguments} ended with ${status}:\n${output}${errors}")
endif()

# The console's line ends are CR LF.
string(REPLACE "\r\n" "\n" output "${output}")
get_filename_component(dist ${DEMO} DIRECTORY)
string(REPLACE "/" "\\" dist "Z:${dist}")
file(READ ${EXPECTED} expected)
string(REPLACE "@DIST@" "${dist}" expected "${expected}")
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "zrd_demo ${arguments} printed\n${output}\ninstead of\n${expected}")
endif()
