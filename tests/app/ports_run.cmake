# Runs the game headless for one frame on the demo data, with its log copied
# to stderr, and fails when a port whose implementation the build holds
# (BUILT_PORTS, comma-separated) is named in the start-up line
# "Ports absent: ...": a neighbour that is built but not installed.
#   cmake -DGAME=path -DDATA=folder -DWORK=folder -DBUILT_PORTS=a,b [-DPRETEND_BUILT=ON]
#         -P ports_run.cmake
# PRETEND_BUILT counts the first absent port as built, as if its library
# named it under PORTS: the check must then fail naming it (the test of the
# check itself).
#
# With LINKED (the libraries the program links, comma-separated) it checks
# the hook slots too, from the start-up line "Hook slots empty: name
# (filler), ...": an empty slot whose filler is linked fails unless it is in
# NOT_BUILT_YET (rules slots without a body yet); an empty slot whose filler
# is not linked must be in TO_COME (slots of folders still to come); a slot
# in either list that is filled fails (take it off the list); and a slot or
# port filled twice fails. PRETEND_LINKED counts the filler of the first
# empty slot of TO_COME as linked: the check must then fail naming it.
#
# With SLOT_SOURCES (the headers that declare the checked slot tables,
# comma-separated) and LIBRARIES (every library of the build) each declared
# slot "name", "filler" must name a library of the build or be a slot of a
# folder to come; REMOVE_FILLER counts every slot that library fills as
# left empty, as if its installation had not run, and PLANT_DOUBLE adds a
# second fill of the slot it names to the log: the check must then fail
# (the tests of the check itself).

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
if(PLANT_DOUBLE)
  string(APPEND err "\nerror: the hook slot \"${PLANT_DOUBLE}\" is filled twice\n")
endif()
if(err MATCHES "is (filled|installed) twice")
  message(FATAL_ERROR "a hook slot or port is filled twice: ${err}")
endif()

if(DEFINED LINKED)
  string(REPLACE "," ";" linked "${LINKED}")
  string(REPLACE "," ";" to_come "${TO_COME}")
  string(REPLACE "," ";" not_built_yet "${NOT_BUILT_YET}")
  set(empty_slots "")
  if(err MATCHES "Hook slots empty: ([a-z0-9_., ()]*)")
    string(REPLACE ", " ";" empty_slots "${CMAKE_MATCH_1}")
  endif()
  if(DEFINED SLOT_SOURCES)
    string(REPLACE "," ";" slot_sources "${SLOT_SOURCES}")
    string(REPLACE "," ";" libraries "${LIBRARIES}")
    set(declared 0)
    set(nameless "")
    foreach(source ${slot_sources})
      file(READ "${source}" text)
      string(REGEX MATCHALL "[{][ \t\r\n]*\"[a-z0-9_.]+\",[ \t\r\n]*\"[a-z0-9_]+\"[}]" slots "${text}")
      foreach(slot ${slots})
        string(REGEX REPLACE "^[{][ \t\r\n]*\"([a-z0-9_.]+)\",[ \t\r\n]*\"([a-z0-9_]+)\"[}]$" "\\1;\\2"
                            pair "${slot}")
        list(GET pair 0 name)
        list(GET pair 1 filler)
        math(EXPR declared "${declared} + 1")
        if(NOT filler IN_LIST libraries AND NOT name IN_LIST to_come)
          list(APPEND nameless "${name} (${filler})")
        endif()
        if(REMOVE_FILLER AND filler STREQUAL REMOVE_FILLER)
          list(APPEND empty_slots "${name} (${filler})")
        endif()
      endforeach()
    endforeach()
    if(declared EQUAL 0)
      message(FATAL_ERROR "no hook slot declared in ${SLOT_SOURCES}")
    endif()
    if(nameless)
      list(JOIN nameless ", " nameless)
      message(FATAL_ERROR "slots whose filler is no library of the build: ${nameless}")
    endif()
    message(STATUS "declared hook slots: ${declared}")
  endif()
  set(empty_names "")
  set(unfilled "")
  set(unlisted "")
  set(pretended_filler "")
  foreach(entry ${empty_slots})
    if(NOT entry MATCHES "^([a-z0-9_.]+) \\(([a-z0-9_]*)\\)$")
      message(FATAL_ERROR "not a slot and its filler: \"${entry}\"")
    endif()
    set(name "${CMAKE_MATCH_1}")
    set(filler "${CMAKE_MATCH_2}")
    list(APPEND empty_names ${name})
    if(PRETEND_LINKED AND NOT pretended_filler AND name IN_LIST to_come)
      set(pretended_filler ${filler})
      list(APPEND linked ${filler})
    endif()
  endforeach()
  if(PRETEND_LINKED AND NOT pretended_filler)
    message(FATAL_ERROR "no slot of a folder to come is empty, so none can be counted as linked")
  endif()
  foreach(entry ${empty_slots})
    string(REGEX REPLACE " \\(.*$" "" name "${entry}")
    string(REGEX REPLACE "^.* \\((.*)\\)$" "\\1" filler "${entry}")
    if(name IN_LIST not_built_yet)
      continue()
    endif()
    if(filler IN_LIST linked)
      list(APPEND unfilled "${entry}")
    elseif(NOT name IN_LIST to_come)
      list(APPEND unlisted "${entry}")
    endif()
  endforeach()
  set(stale "")
  foreach(name ${to_come} ${not_built_yet})
    if(NOT name IN_LIST empty_names)
      list(APPEND stale ${name})
    endif()
  endforeach()
  if(unfilled)
    list(JOIN unfilled ", " unfilled)
    message(FATAL_ERROR "linked but not filled by the program: ${unfilled}")
  endif()
  if(unlisted)
    list(JOIN unlisted ", " unlisted)
    message(FATAL_ERROR "empty, and its filler is neither linked nor a folder to come: ${unlisted}")
  endif()
  if(stale)
    list(JOIN stale ", " stale)
    message(FATAL_ERROR "filled, but listed as not built yet or to come: ${stale}")
  endif()
  message(STATUS "empty hook slots: ${empty_slots}")
endif()
message(STATUS "built ports: ${BUILT_PORTS}; absent ports: ${absent}")
