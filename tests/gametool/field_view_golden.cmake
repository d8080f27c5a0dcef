# "gametool field view --open 21x15 --stage test\test --print" on the
# program folder's placeholder stage against the committed text, whose tile
# numbers follow the stage rules and whose letters the seed's draws give;
# twice (the two runs are the same); and the floor of four seed words, which
# builds and loads every tile it places.
#   cmake -DGAMETOOL=path -DEXPECTED=file -DDATA=folder -P field_view_golden.cmake

include(${CMAKE_CURRENT_LIST_DIR}/run_gametool.cmake)

file(READ "${EXPECTED}" expected)
run(field view --open 21x15 --stage "test\\test" --print --program-folder "${DATA}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "field view (${rc}): ${err}")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "the view differs from ${EXPECTED}:\n${out}")
endif()
run(field view --open 21x15 --stage "test\\test" --print --program-folder "${DATA}")
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "two runs differ (${rc}): ${err}")
endif()

run(field view --floor-seed 1,2,3,4 --stage "test\\test" --print --program-folder "${DATA}")
if(NOT rc EQUAL 0 OR NOT out MATCHES "^stage test\\\\test on the floor of seed 1,2,3,4 " OR
   NOT out MATCHES "\nresult: (true|false), [0-9]+ models\n$")
  message(FATAL_ERROR "field view of a generated floor (${rc}): ${out}${err}")
endif()
