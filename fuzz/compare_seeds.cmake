# The committed seeds are what fuzz_make_seeds writes today: it writes every
# seed into an empty folder, and each file must equal the committed one of the
# same target and name, byte for byte. (The corpus also keeps inputs that the
# fuzzers found, named by their hash; no writer makes those.)
#   cmake -DMAKE_SEEDS=path -DSOURCE=checkout -DWORK=folder -P compare_seeds.cmake

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${MAKE_SEEDS}" "${SOURCE}" "${WORK}" RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fuzz_make_seeds (${rc}): ${out}${err}")
endif()
file(GLOB_RECURSE written RELATIVE "${WORK}" "${WORK}/*")
list(LENGTH written count)
if(count EQUAL 0)
  message(FATAL_ERROR "fuzz_make_seeds wrote no seed")
endif()
set(faults "")
foreach(seed ${written})
  set(committed "${SOURCE}/fuzz/corpus/${seed}")
  if(NOT EXISTS "${committed}")
    string(APPEND faults "  ${seed}: written, not committed\n")
    continue()
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/${seed}" "${committed}"
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    file(SIZE "${WORK}/${seed}" made)
    file(SIZE "${committed}" kept)
    string(APPEND faults "  ${seed}: ${made} bytes written, ${kept} committed, and they differ\n")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "of ${count} seeds, these differ from the corpus "
                      "(fuzz_make_seeds ${SOURCE} fuzz/corpus writes them again):\n${faults}")
endif()
message(STATUS "${count} seeds equal the committed ones")
file(REMOVE_RECURSE "${WORK}")
