# "gametool battle probe approach" on the battle kit's perception floor
# "two_room" (tools/battle_kit/scenarios/perception_floors.cpp): the enemy 536870914
# (0x20000002) at (2, 2) in room 0 goes for the cell (4, 1). The hiding
# enemy on (3, 1) keeps the north-east step out; no unit of the floor has a
# basic-attack record, so every threat count is 0. By Chebyshev distance,
# then taxicab: east (3, 2) 1/2, north (2, 1) 2/2, the stay 2/3 (first of
# its tie with south-east), south-east (3, 3) 2/3, south (2, 3) 2/4,
# north-west (1, 1) 3/3, west (1, 2) 3/4, south-west (1, 3) 3/5. East is
# stepped.
#   cmake -DGAMETOOL=<gametool> -P battle_probe_approach.cmake

include(${CMAKE_CURRENT_LIST_DIR}/run_gametool.cmake)

run(battle probe approach two_room --unit 536870914 --target 4,1 --guarded)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "probe approach exited ${rc}: ${err}")
endif()
set(expected "approach two_room unit 536870914 at 2,2 room 0 target 4,1 guarded
candidate dir 2 cell 3,2 primary 1 taxicab 2 threats 0
candidate dir 0 cell 2,1 primary 2 taxicab 2 threats 0
candidate dir -1 cell 2,2 primary 2 taxicab 3 threats 0
candidate dir 3 cell 3,3 primary 2 taxicab 3 threats 0
candidate dir 4 cell 2,3 primary 2 taxicab 4 threats 0
candidate dir 7 cell 1,1 primary 3 taxicab 3 threats 0
candidate dir 6 cell 1,2 primary 3 taxicab 4 threats 0
candidate dir 5 cell 1,3 primary 3 taxicab 5 threats 0
taken step result 1 at 3,2 orders 1
")
string(REGEX REPLACE "stream0 0x[0-9a-f]+\n$" "" shown "${out}")
if(NOT shown STREQUAL expected)
  message(FATAL_ERROR "probe approach printed:\n${out}\nnot:\n${expected}")
endif()
if(NOT out MATCHES "stream0 0x[0-9a-f]+\n$")
  message(FATAL_ERROR "probe approach printed no stream line:\n${out}")
endif()

# Without --guarded only the fallbacks run: the route in one room leads to
# the target cell, approached plainly (north-east is held, east is nearest).
run(battle probe approach two_room --unit 536870914 --target 4,1)
string(REGEX REPLACE "stream0 0x[0-9a-f]+\n$" "" shown "${out}")
set(expected "approach two_room unit 536870914 at 2,2 room 0 target 4,1
taken route result 1 at 3,2 orders 1
")
if(NOT shown STREQUAL expected)
  message(FATAL_ERROR "probe approach (unguarded) printed:\n${out}\nnot:\n${expected}")
endif()
