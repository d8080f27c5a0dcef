# "gametool items roll": pieces generated for floor 1001 of the committed
# folder tests/gamedata/fixtures_items; one seed gives one output, and wrong
# arguments or a missing floor fail.
#   cmake -DGAMETOOL=path -DFOLDER=dir -P items_roll.cmake

function(run)
  execute_process(COMMAND "${GAMETOOL}" items roll ${ARGN} --program-folder "${FOLDER}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(rc "${rc}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

set(piece "0x0[34]000001 appends [0-9] [0-9] extra [01] curse [01] level -?[0-9]+ name \"[^\"\n]*(Sword|Mail)[^\"\n]*\"\n")
set(stack "0x02000001 stack 3 name \"[^\"\n]*Herb[^\"\n]*\"\n")

run(1001 7 12)
set(first "${out}")
if(NOT rc EQUAL 0 OR NOT out MATCHES "^floor 1001 level 5, difficulty 0, seed 7\n((${piece})|(${stack}))+$")
  message(FATAL_ERROR "seed 7 (${rc}): ${out}${err}")
endif()
string(REGEX MATCHALL "\n0x" lines "${out}")
list(LENGTH lines count)
if(NOT count EQUAL 12)
  message(FATAL_ERROR "12 items wanted, ${count} printed: ${out}")
endif()
if(NOT out MATCHES "0x03000001 " OR NOT out MATCHES "0x04000001 " OR NOT out MATCHES "0x02000001 ")
  message(FATAL_ERROR "every item should come up in 12 picks of seed 7: ${out}")
endif()

run(1001 7 12)
if(NOT rc EQUAL 0 OR NOT out STREQUAL first)
  message(FATAL_ERROR "seed 7 again gave another output:\n${first}\n---\n${out}${err}")
endif()

run(1001 8 12)
if(NOT rc EQUAL 0 OR out STREQUAL first)
  message(FATAL_ERROR "seed 8 gave the output of seed 7 (${rc}): ${out}${err}")
endif()

run(1001 7)
string(REGEX MATCHALL "\n0x" lines "${out}")
list(LENGTH lines count)
if(NOT rc EQUAL 0 OR NOT count EQUAL 10)
  message(FATAL_ERROR "default count (${rc}): ${out}${err}")
endif()

run(2002 7)
if(rc EQUAL 0 OR NOT err MATCHES "no floor 2002")
  message(FATAL_ERROR "missing floor: rc ${rc}, err \"${err}\"")
endif()

foreach(bad "1001" "1001;x" "1001;7;0" "1001;7;-2" "1001;7;3;4")
  run(${bad})
  if(rc EQUAL 0 OR NOT err MATCHES "wrong arguments")
    message(FATAL_ERROR "arguments ${bad}: rc ${rc}, err \"${err}\"")
  endif()
endforeach()
