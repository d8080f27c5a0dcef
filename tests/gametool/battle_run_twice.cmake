# "gametool battle run" twice on one script: both runs exit 0 and print the
# same bytes.
#   cmake -DGAMETOOL=<gametool> -DSCRIPT=<script path> -DDATA=<program folder>
#         -DCOMMANDS=<screen commands, "|" between two> -DTURNS=<player turns>
#         -P battle_run_twice.cmake
string(REPLACE "|" "\n" COMMANDS "${COMMANDS}")
foreach(run first second)
  execute_process(COMMAND ${GAMETOOL} battle run ${SCRIPT} --program-folder ${DATA}
                          --commands "${COMMANDS}" --turns ${TURNS}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out_${run} ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "battle run exited ${code}: ${err}\n${out_${run}}")
  endif()
endforeach()
if(NOT out_second STREQUAL out_first)
  message(FATAL_ERROR "a second run printed other bytes:\n${out_first}\n----\n${out_second}")
endif()
