# "gametool battle motions": the fixture with every part type id, once with
# every field left to its default and once with every field given, built
# and dumped. The golden (all_parts.golden) is written from the part kinds'
# field tables: defaults such as step_t's back_height NaN, effect_t's target
# 0x220000f1 (570425585), support_t's motion "FIRE" with the constant face 3,
# pause_bogey_t's smallest normal double; option bits such as 0x8E00001
# (bits 21, 22, 23, 27: self, others, toward_user, fixed_distance; supported
# and struck want bits 26 and 16 beside 22) and alpha_t/scale_t's "all four
# groups when none is set". A faulty source is refused with its place.
#   cmake -DGAMETOOL=<gametool> -DFIXTURES=<folder> -DWORK=<folder> -P battle_motions.cmake

include(${CMAKE_CURRENT_LIST_DIR}/run_gametool.cmake)

file(MAKE_DIRECTORY ${WORK})
run(battle motions build ${FIXTURES}/all_parts.json ${WORK}/all_parts.dat)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "build exited ${rc}: ${err}")
endif()
run(battle motions dump ${WORK}/all_parts.dat)
file(READ ${FIXTURES}/all_parts.golden expected)
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "dump (${rc}) printed:\n${out}\nnot:\n${expected}\n${err}")
endif()

file(WRITE ${WORK}/bad.json "{\"100\": {\"0\": [\"x\", [\"0xZ1\"]]}}")
run(battle motions build ${WORK}/bad.json ${WORK}/bad.dat)
if(rc EQUAL 0 OR NOT err MATCHES "motion 100 variant 0 entry 1: flags text \"0xZ1\" is not hexadecimal")
  message(FATAL_ERROR "a bad flags text: rc ${rc}, err \"${err}\"")
endif()
file(WRITE ${WORK}/bad.json "{\"1x\": {}}")
run(battle motions build ${WORK}/bad.json ${WORK}/bad.dat)
if(rc EQUAL 0 OR NOT err MATCHES "motion id \"1x\" is not a decimal 32-bit integer")
  message(FATAL_ERROR "a bad motion id: rc ${rc}, err \"${err}\"")
endif()
