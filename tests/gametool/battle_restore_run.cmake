# "gametool battle run" saving a battle and going on from the save: the
# first battle saved after five of its turns (--save-at 5), the save loaded
# and restored by resume.lua (--load, --skip 5), and the first battle run
# whole; the resumed run's end state equals the whole run's, the clock at 0.
#   cmake -DGAMETOOL=<gametool> -DFOLDER=<tests/battle/scripts> -DWORK=<scratch folder>
#         -P battle_restore_run.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(save ${WORK}/battle.sav)
set(common --program-folder ${FOLDER}/first --turns 12 --seeded-generators)
execute_process(COMMAND ${GAMETOOL} battle run ${FOLDER}/first.lua ${common}
                RESULT_VARIABLE code OUTPUT_VARIABLE whole ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the whole run exited ${code}: ${err}\n${whole}")
endif()
execute_process(COMMAND ${GAMETOOL} battle run ${FOLDER}/first.lua ${common} --save-at 5
                        --save-file ${save}
                RESULT_VARIABLE code OUTPUT_VARIABLE saved ERROR_VARIABLE err)
if(NOT code EQUAL 0 OR NOT saved MATCHES "\n  screen: save written\n" OR NOT EXISTS ${save})
  message(FATAL_ERROR "the saving run exited ${code} without its save: ${err}\n${saved}")
endif()
execute_process(COMMAND ${GAMETOOL} battle run ${FOLDER}/resume.lua ${common} --load ${save}
                        --skip 5
                RESULT_VARIABLE code OUTPUT_VARIABLE resumed ERROR_VARIABLE err)
if(NOT code EQUAL 0 OR NOT resumed MATCHES "^true\n")
  message(FATAL_ERROR "the resumed run exited ${code}: ${err}\n${resumed}")
endif()
# The end state: the "  state: " lines of the last hand-back. The restored
# units take the serials the counter gives from its start again, here
# their saved ones.
function(end_state report out)
  string(FIND "${report}" "\nhand-back " at REVERSE)
  string(SUBSTRING "${report}" ${at} -1 last)
  string(REGEX MATCHALL "\n  state: [^\n]*" lines "${last}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()
end_state("${whole}" whole_state)
end_state("${resumed}" resumed_state)
if(whole_state STREQUAL "" OR NOT resumed_state STREQUAL whole_state)
  message(FATAL_ERROR "the resumed run ends otherwise:\n${resumed}\nthe whole run:\n${whole}")
endif()
file(REMOVE_RECURSE ${WORK})
