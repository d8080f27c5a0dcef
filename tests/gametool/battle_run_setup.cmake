# "gametool battle run" on the committed set-up battle: the report is the
# golden worked out in tests/battle/api/scripted_battle_test.cpp, and a
# second run prints the same bytes.
#   cmake -DGAMETOOL=<gametool> -DFOLDER=<tests/battle/api/fixtures> -P battle_run_setup.cmake
foreach(run first second)
  execute_process(COMMAND ${GAMETOOL} battle run ${FOLDER}/setup.lua --program-folder ${FOLDER}/setup
                  RESULT_VARIABLE code OUTPUT_VARIABLE out_${run} ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "battle run exited ${code}: ${err}\n${out_${run}}")
  endif()
endforeach()
file(READ ${FOLDER}/setup.golden golden)
# The report names the script by the path it was given; the golden by its
# file name.
string(REPLACE "${FOLDER}/" "" report "${out_first}")
if(NOT report STREQUAL golden)
  message(FATAL_ERROR "the report differs from setup.golden:\n${out_first}")
endif()
if(NOT out_second STREQUAL out_first)
  message(FATAL_ERROR "a second run printed other bytes:\n${out_second}")
endif()
