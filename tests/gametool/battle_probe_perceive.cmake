# "gametool battle probe perceive" on the battle kit's perception floor
# "two_room" (tools/battle_kit/scenarios/perception_floors.cpp): the viewer
# 536870913 (0x20000001) stands in the corridor, so the room pass runs with
# room -1 and prints the corridor row of the perception tests
# (tests/battle/rules/logic/ai/ai_perception_test.cpp): every shown object
# but the player hidden (the companion at its kind-91 value 0.375), every
# enemy out of sight.
#   cmake -DGAMETOOL=<gametool> -P battle_probe_perceive.cmake

include(${CMAKE_CURRENT_LIST_DIR}/run_gametool.cmake)

run(battle probe perceive two_room --viewer 536870913)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "probe perceive exited ${rc}: ${err}")
endif()
set(expected "perceive two_room viewer 536870913 pass room room -1
revealed 0 exclamations 0
hidden 536870914:0 536870915:0.375 536870916:0 536870917:0 536870918:0
visible
out_of_sight 536870914 536870916 536870917 536870918
reappeared
")
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "probe perceive printed:\n${out}\nnot:\n${expected}")
endif()

# By sight from the corridor cell (6, 1) with radius 2: the companion at
# (7, 1) is seen and visible; the others, all farther, are hidden.
run(battle probe perceive two_room --viewer 536870913 --pass sight)
set(expected "perceive two_room viewer 536870913 pass sight room -1
revealed 0 exclamations 0
hidden 536870914:0 536870916:0 536870917:0 536870918:0
visible 536870915
out_of_sight 536870914 536870916 536870917 536870918
reappeared
")
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "probe perceive --pass sight printed:\n${out}\nnot:\n${expected}")
endif()
