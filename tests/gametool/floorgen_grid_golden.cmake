# "gametool battle floorgen --mode 1 --layout-id 7 --dump-grid" in a program
# folder without a room table (FOLDER): the 21 x 15 open room's grid dump
# against the committed text.
#   cmake -DGAMETOOL=path -DEXPECTED=file -DFOLDER=dir -P floorgen_grid_golden.cmake

include(${CMAKE_CURRENT_LIST_DIR}/run_gametool.cmake)

run(battle floorgen --mode 1 --layout-id 7 --dump-grid --program-folder "${FOLDER}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "floorgen (${rc}): ${err}")
endif()
file(READ "${EXPECTED}" expected)
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "the grid dump differs from ${EXPECTED}:\n${out}")
endif()
