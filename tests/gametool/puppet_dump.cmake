# "gametool puppet dump" on the sample document (tests/puppet/fixtures/
# btPuppet.dat): given as a file, and found as the program folder's
# "data\btPuppet.dat"; both print the golden text worked out by hand
# (btPuppet.golden). A missing file fails; no document prints nothing.
#   cmake -DGAMETOOL=<gametool> -DFIXTURES=<folder> -DWORK=<folder> -P puppet_dump.cmake

include(${CMAKE_CURRENT_LIST_DIR}/run_gametool.cmake)

file(READ ${FIXTURES}/btPuppet.golden expected)
run(puppet dump ${FIXTURES}/btPuppet.dat)
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "dump of the file (${rc}) printed:\n${out}\nnot:\n${expected}\n${err}")
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/data)
file(COPY ${FIXTURES}/btPuppet.dat DESTINATION ${WORK}/data)
run(puppet dump --program-folder ${WORK})
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "dump of the program folder (${rc}) printed:\n${out}\nnot:\n${expected}\n${err}")
endif()

file(REMOVE ${WORK}/data/btPuppet.dat)
run(puppet dump --program-folder ${WORK})
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "no document (${rc}) printed:\n${out}\n${err}")
endif()

run(puppet dump ${WORK}/missing.dat)
if(rc EQUAL 0 OR NOT err MATCHES "cannot read")
  message(FATAL_ERROR "a missing file: rc ${rc}, err \"${err}\"")
endif()
