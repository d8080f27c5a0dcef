# "gametool battle floorgen --mode 1 --layout-id 7 --dump-grid" in a program
# folder without a room table (FOLDER): the 21 x 15 open room's grid dump
# against the committed text.
#   cmake -DGAMETOOL=path -DEXPECTED=file -DFOLDER=dir -DWORK=dir -P floorgen_grid_golden.cmake

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${GAMETOOL}" battle floorgen --mode 1 --layout-id 7 --dump-grid
                        --program-folder "${FOLDER}"
                RESULT_VARIABLE rc OUTPUT_FILE "${WORK}/grid.txt" ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "floorgen (${rc}): ${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/grid.txt" "${EXPECTED}"
                RESULT_VARIABLE differs)
if(differs)
  file(READ "${WORK}/grid.txt" got)
  message(FATAL_ERROR "the grid dump differs from ${EXPECTED}:\n${got}")
endif()
