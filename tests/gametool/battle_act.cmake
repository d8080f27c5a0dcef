# "gametool battle act" on each kit scenario with the committed tables: the
# report is the golden worked out in
# tests/battle/rules/logic/action/execute/act_scenarios_test.cpp, and a
# second run prints the same bytes.
# The vital scenarios have tables of their own: their folder and names are
# given as FOLDER and SCENARIOS (a list).
#   cmake -DGAMETOOL=<gametool> -DFOLDER=<tests/battle/rules/logic/action/execute/fixtures> -P battle_act.cmake
if(NOT DEFINED SCENARIOS)
  set(SCENARIOS attack kill no-target confusion hud perform perform-kill perform-special condition refresh alert-trap darkness detector
                motion-step motion-damage motion-effect motion-singly motion-warp motion-rise motion-fall
                motion-move motion-toss motion-recipro motion-shake motion-alpha motion-scale motion-dark
                motion-valets motion-regard motion-music motion-held motion-bogey motion-support motion-nan
                e-summon y-summon z-summon bomb foot death-curse perform-defeat-1011 perform-party-defeat
                perform-warp perform-approach)
endif()
foreach(scenario IN LISTS SCENARIOS)
  foreach(run first second)
    execute_process(COMMAND ${GAMETOOL} battle act ${scenario} --program-folder ${FOLDER}
                    RESULT_VARIABLE code OUTPUT_VARIABLE out_${run} ERROR_VARIABLE err)
    if(NOT code EQUAL 0)
      message(FATAL_ERROR "battle act ${scenario} exited ${code}: ${err}\n${out_${run}}")
    endif()
  endforeach()
  file(READ ${FOLDER}/${scenario}.golden golden)
  if(NOT out_first STREQUAL golden)
    message(FATAL_ERROR "battle act ${scenario} differs from ${scenario}.golden:\n${out_first}")
  endif()
  if(NOT out_second STREQUAL out_first)
    message(FATAL_ERROR "a second run of ${scenario} printed other bytes:\n${out_second}")
  endif()
endforeach()
