# "gametool battle run" on a committed battle: the report is the golden
# worked out in the battle's test, and a second run prints the same bytes.
#   cmake -DGAMETOOL=<gametool> -DFOLDER=<folder of the script> -P battle_run_setup.cmake
# Optional: -DSCRIPT=<name> (setup), -DDATA=<program folder under FOLDER>
# (the script's name), -DCOMMANDS=<screen commands, "|" between two>, -DFACADE=ON (the
# facade's timeline), -DTURNS=<player turns> (--turns), -DGOLDEN=<name> (the script's),
# -DCODE=<exit code> (0), -DDUMP=floor (--dump floor).
# A golden that does not work out the units' random states (it reads "seed
# <unit stream>") has the report's "seed 0x..." read the same way before the
# comparison.
if(NOT DEFINED SCRIPT)
  set(SCRIPT setup)
endif()
if(NOT DEFINED DATA)
  set(DATA ${SCRIPT})
endif()
if(NOT DEFINED CODE)
  set(CODE 0)
endif()
set(extra)
if(DEFINED COMMANDS)
  # Commands are separated by "|" here (a ";" would split the argument).
  string(REPLACE "|" "\n" COMMANDS "${COMMANDS}")
  set(extra --commands "${COMMANDS}")
endif()
if(FACADE)
  list(APPEND extra --facade)
endif()
if(DEFINED TURNS)
  list(APPEND extra --turns ${TURNS})
endif()
if(DEFINED DUMP)
  list(APPEND extra --dump ${DUMP})
endif()
if(NOT DEFINED GOLDEN)
  set(GOLDEN ${SCRIPT})
endif()
foreach(run first second)
  execute_process(COMMAND ${GAMETOOL} battle run ${FOLDER}/${SCRIPT}.lua --program-folder ${FOLDER}/${DATA} ${extra}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out_${run} ERROR_VARIABLE err)
  if(NOT code EQUAL CODE)
    message(FATAL_ERROR "battle run exited ${code}: ${err}\n${out_${run}}")
  endif()
endforeach()
file(READ ${FOLDER}/${GOLDEN}.golden golden)
# The report names the script by the path it was given; the golden by its
# file name.
string(REPLACE "${FOLDER}/" "" report "${out_first}")
if(golden MATCHES "seed <unit stream>")
  string(REGEX REPLACE " seed 0x[0-9A-F]+" " seed <unit stream>" report "${report}")
endif()
if(NOT report STREQUAL golden)
  message(FATAL_ERROR "the report differs from ${GOLDEN}.golden:\n${out_first}")
endif()
if(NOT out_second STREQUAL out_first)
  message(FATAL_ERROR "a second run printed other bytes:\n${out_second}")
endif()
