# Runs the game headless for one frame on the demo data, with its log copied
# to stderr, and fails when a port whose implementation the build holds
# (BUILT_PORTS, comma-separated) is named in the start-up line
# "Ports absent: ...": a neighbour that is built but not installed.
#   cmake -DGAME=path -DDATA=folder -DWORK=folder -DBUILT_PORTS=a,b [-DPRETEND_BUILT=ON]
#         -P ports_run.cmake
# PRETEND_BUILT counts the first absent port as built, as if its library
# named it under PORTS: the check must then fail naming it (the test of the
# check itself).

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
if(err MATCHES "Ports absent: ([a-z_, ]*)")
  string(REPLACE ", " ";" absent "${CMAKE_MATCH_1}")
endif()
string(REPLACE "," ";" built "${BUILT_PORTS}")
if(PRETEND_BUILT)
  if(NOT absent)
    message(FATAL_ERROR "no port is absent, so none can be counted as built")
  endif()
  list(GET absent 0 pretended)
  list(APPEND built ${pretended})
endif()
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
