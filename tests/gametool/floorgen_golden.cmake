# "gametool battle floorgen --seed 1,2,3,4 --dump" against the committed text,
# twice (the two runs are byte for byte the same), and the output without
# --dump: the size line and the same state after.
#   cmake -DGAMETOOL=path -DEXPECTED=file -P floorgen_golden.cmake

include(${CMAKE_CURRENT_LIST_DIR}/run_gametool.cmake)

file(READ "${EXPECTED}" expected)
run(battle floorgen --seed 1,2,3,4 --dump)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "floorgen (${rc}): ${err}")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "the dump differs from ${EXPECTED}:\n${out}")
endif()
set(first "${out}")
run(battle floorgen --seed 1,2,3,4 --dump)
if(NOT rc EQUAL 0 OR NOT out STREQUAL first)
  message(FATAL_ERROR "two runs of one seed differ (${rc}): ${err}")
endif()

run(battle floorgen --seed 1,2,3,4)
file(STRINGS "${EXPECTED}" last REGEX "^xorshift128 after: ")
if(NOT rc EQUAL 0 OR NOT out MATCHES "^floor [0-9]+x[0-9]+ cells, 5x5 blocks, 9 rooms\n${last}\n$")
  message(FATAL_ERROR "floorgen without --dump (${rc}): ${out}${err}")
endif()
