# "gametool puppet build" of the demo's source (data/battle/btPuppet.json)
# and "gametool puppet dump" of what it wrote, and of the build's data
# folder (data.pak's "data\btPuppet.dat"), against the golden text worked
# out by hand from the source (tests/puppet/fixtures/demo_btPuppet.golden):
# the kind-wide definition "" sorts first; ".a"'s trailing none goes; the
# face step of 0 s adds nothing; ATTACK's positive lead 0.25 moves its hold
# 0.5 and end 1 to 0.75 and 1.25, GUARD's negative lead is taken as 0.125
# and leaves its hold; the trail's alpha 0.5 gives the alpha byte 0x80;
# events of equal time keep their order. Faulty sources are refused with
# their place.
#   cmake -DGAMETOOL=<gametool> -DSOURCE=<btPuppet.json> -DDATA=<data folder>
#         -DGOLDEN=<golden> -DWORK=<folder> -P puppet_demo.cmake

include(${CMAKE_CURRENT_LIST_DIR}/run_gametool.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(READ ${GOLDEN} expected)
run(puppet build ${SOURCE} ${WORK}/btPuppet.dat)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "build exited ${rc}: ${err}")
endif()
run(puppet dump ${WORK}/btPuppet.dat)
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "dump of the built file (${rc}) printed:\n${out}\nnot:\n${expected}\n${err}")
endif()
run(puppet dump --program-folder ${DATA})
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "dump of the demo data (${rc}) printed:\n${out}\nnot:\n${expected}\n${err}")
endif()

function(refused source message)
  file(WRITE ${WORK}/bad.json "${source}")
  run(puppet build ${WORK}/bad.json ${WORK}/bad.dat)
  if(rc EQUAL 0 OR NOT err MATCHES "${message}")
    message(FATAL_ERROR "${source}: rc ${rc}, err \"${err}\"")
  endif()
endfunction()
refused("{\"mm\": {}}" "kind letter \"mm\" is not one character")
refused("{\"m\": {\"a\": {\"X\": [[\"0xZ1\"]]}}}"
        "puppet m \"a\" animation \"X\" part 0: flags word: \"0xZ1\" is not \"0x\"")
refused("{\"m\": {\"a\": {\".q\": 1}}}" "puppet m \"a\": unknown definition key \".q\"")
refused("{\"m\": {\"a\": {\"X\": {\".E\": [[7, \"soon\"]]}}}}"
        "puppet m \"a\" animation \"X\" .E event 0: time is not a number")
refused("{\"s\": {\"a\": {\".f\": [\"face\", [[\"a\"], [[0.5, \"b\"]]]]}}}"
        "puppet s \"a\" .f face 0 steps element 0 image 1 is not a whole number")
