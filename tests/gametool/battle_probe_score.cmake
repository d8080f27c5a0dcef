# "gametool battle probe score" on each kit score scenario with the committed
# skill table: the report is the golden checked in
# tests/battle/rules/logic/ai/skill/ai_score_probe_test.cpp, and a second
# run prints the same bytes.
#   cmake -DGAMETOOL=<gametool> -DFOLDER=<tests/battle/rules/logic/ai/skill/fixtures> -P battle_probe_score.cmake
foreach(scenario front empty ring chain box unlimited)
  foreach(run first second)
    execute_process(COMMAND ${GAMETOOL} battle probe score ${scenario} --program-folder ${FOLDER}
                    RESULT_VARIABLE code OUTPUT_VARIABLE out_${run} ERROR_VARIABLE err)
    if(NOT code EQUAL 0)
      message(FATAL_ERROR "battle probe score ${scenario} exited ${code}: ${err}\n${out_${run}}")
    endif()
  endforeach()
  file(READ ${FOLDER}/${scenario}.golden golden)
  if(NOT out_first STREQUAL golden)
    message(FATAL_ERROR "battle probe score ${scenario} differs from ${scenario}.golden:\n${out_first}")
  endif()
  if(NOT out_second STREQUAL out_first)
    message(FATAL_ERROR "a second run of ${scenario} printed other bytes:\n${out_second}")
  endif()
endforeach()
