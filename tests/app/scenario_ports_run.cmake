# Runs the game headless for one frame on the demo data, with its log copied
# to stderr, and fails when a scenario port whose implementation the build
# holds (BUILT_PORTS, comma-separated) is named in the start-up line
# "Scenario ports absent: ...": a neighbour that is built but not installed.
#   cmake -DGAME=path -DDATA=folder -DWORK=folder -DBUILT_PORTS=a,b -P scenario_ports_run.cmake

cmake_policy(SET CMP0057 NEW)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(ENV{XDG_CONFIG_HOME} "${WORK}/config")
set(ENV{XDG_DATA_HOME} "${WORK}/data")
set(ENV{XDG_DOCUMENTS_DIR} "${WORK}/documents")
execute_process(COMMAND "${GAME}" --data "${DATA}" --frames 1 --debug-log
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game failed (${rc}): ${out}${err}")
endif()

set(absent "")
if(err MATCHES "Scenario ports absent: ([a-z_, ]*)")
  string(REPLACE ", " ";" absent "${CMAKE_MATCH_1}")
endif()
string(REPLACE "," ";" built "${BUILT_PORTS}")
set(missing "")
foreach(port ${built})
  if(port IN_LIST absent)
    list(APPEND missing ${port})
  endif()
endforeach()
if(missing)
  list(JOIN missing ", " missing)
  message(FATAL_ERROR "built but not installed by the program: ${missing}")
endif()
message(STATUS "built ports: ${BUILT_PORTS}; absent ports: ${absent}")
