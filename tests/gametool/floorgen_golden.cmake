# "gametool battle floorgen --seed 1,2,3,4 --dump" against the committed text,
# twice (the two runs are byte for byte the same), and the output without
# --dump: the size line and the same state after.
#   cmake -DGAMETOOL=path -DEXPECTED=file -DWORK=dir -P floorgen_golden.cmake

file(MAKE_DIRECTORY "${WORK}")
foreach(run first second)
  execute_process(COMMAND "${GAMETOOL}" battle floorgen --seed 1,2,3,4 --dump
                  RESULT_VARIABLE rc OUTPUT_FILE "${WORK}/${run}.txt" ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "floorgen (${rc}): ${err}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/first.txt" "${EXPECTED}"
                RESULT_VARIABLE differs)
if(differs)
  file(READ "${WORK}/first.txt" got)
  message(FATAL_ERROR "the dump differs from ${EXPECTED}:\n${got}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/first.txt" "${WORK}/second.txt"
                RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "two runs of one seed differ")
endif()

execute_process(COMMAND "${GAMETOOL}" battle floorgen --seed 1,2,3,4
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(STRINGS "${EXPECTED}" last REGEX "^xorshift128 after: ")
if(NOT rc EQUAL 0 OR NOT out MATCHES "^floor [0-9]+x[0-9]+ cells, 5x5 blocks, 9 rooms\n${last}\n$")
  message(FATAL_ERROR "floorgen without --dump (${rc}): ${out}${err}")
endif()
