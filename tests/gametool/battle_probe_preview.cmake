# "gametool battle probe preview" on the ASCII two-room floor of the area
# fixtures, with the kit's probe skills (tools/battle_kit/scenarios/preview_probe.h):
# every cell within two cells of the player, that whole area at once, aimed
# at the foes. Each expectation is worked out from the preview rules:
#   - the range is the group's open cells plus the area itself (its own cell
#     list, walls and cells off the floor included), sorted by row;
#   - the bag menu's line skills send the range to the reach (orange) and aim
#     at the nearest seen foe's cell; the skill menu's ring sends it to the aim
#     (yellow) and leaves the reach empty;
#   - the line arrow's length: reach - 0.15 (arc value 1 or more), or
#     reach - 0.9, then cut or scaled by the facing; world points are
#     ((flip ? size - 1 - v : v) - size / 2) x 5 with width 14, height 5.
#   cmake -DGAMETOOL=<gametool> -DFOLDER=<area fixture folder> -P battle_probe_preview.cmake

include(${CMAKE_CURRENT_LIST_DIR}/run_gametool.cmake)

function(expect_preview expected)
  run(battle probe preview ${ARGN} --floor ${FOLDER}/two_room.txt)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "probe preview ${ARGN} exited ${rc}: ${err}")
  endif()
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "probe preview ${ARGN} printed:\n${out}\nnot:\n${expected}")
  endif()
endfunction()

# throw5 from the corridor cell (6, 1) facing north, a foe at (8, 1). The
# corridor has no room, so the player's view (radius 2) is used: the foe is
# seen and is the aim; the other 23 cells are the reach. Arrow: arc value
# 2.0 is no short arc, L = (5 - 0.15) x 0.8 = 3.88 from (6, 0.65) at height
# 7.5 to (6, 1 - 3.88) at 3.75; X = (6 - 7) x 5 = -5, Z = ((4 - 0.65) - 2.5)
# x 5 = 4.25 and ((4 + 2.88) - 2.5) x 5 = 21.9; arc 2^(5/6) = 1.78180. The
# reach holds row 3, two rows below the player.
expect_preview("preview throw5 dir 0 player 6,1 bag view -1/2
reach: (4,-1) (5,-1) (6,-1) (7,-1) (8,-1) (4,0) (5,0) (6,0) (7,0) (8,0) (4,1) (5,1) (7,1) (4,2) (5,2) (6,2) (7,2) (8,2) (4,3) (5,3) (6,3) (7,3) (8,3)
aim: (8,1)
targets: (8,1)
overlay grid(00000000, [])
overlay outlines(FFFF8000, [(4, -1) (5, -1) (6, -1) (7, -1) (8, -1) (4, 0) (5, 0) (6, 0) (7, 0) (8, 0) (4, 1) (5, 1) (7, 1) (4, 2) (5, 2) (6, 2) (7, 2) (8, 2) (4, 3) (5, 3) (6, 3) (7, 3) (8, 3)])
overlay outlines(FFFFFF00, [(8, 1)])
overlay boxes(80FF4000, [(8, 1)])
extends below: 1
arrow from (-5.00000, 7.50000, 4.25000) to (-5.00000, 3.75000, 21.90000) arc 1.78180 colour FFFF0000
arrow cells from (6.00000, 0.65000) to (6.00000, -2.88000) length 3.88000
####rrrrr#####
#111rrPrT2222#
#111rrrrr2222#
#111rrrrr2222#
##############
" throw5 --dir 0 --at 6,1 --enemy 8,1)
# throw6 from (2, 1) in room 0 facing south-east: in a room of limited sight
# no view is used; no foe, so no aim and no box. Arc value 0.5 is a short
# arc: L = min(6 - 0.9, 3.75) = 3.75 from (2.35, 1.35) to (5.75, 4.75),
# both at height 3.75; X = (2.35 - 7) x 5 = -23.25 and (5.75 - 7) x 5 =
# -6.25, Z = ((4 - 1.35) - 2.5) x 5 = 0.75 and ((4 - 4.75) - 2.5) x 5 =
# -16.25; arc 0.5^(5/6) = 0.56123. Facing south-east extends below.
expect_preview("preview throw6 dir 3 player 2,1 bag view none
reach: (0,-1) (1,-1) (2,-1) (3,-1) (4,-1) (0,0) (1,0) (2,0) (3,0) (4,0) (0,1) (1,1) (3,1) (4,1) (0,2) (1,2) (2,2) (3,2) (4,2) (0,3) (1,3) (2,3) (3,3) (4,3)
aim:
targets:
overlay grid(00000000, [])
overlay outlines(FFFF8000, [(0, -1) (1, -1) (2, -1) (3, -1) (4, -1) (0, 0) (1, 0) (2, 0) (3, 0) (4, 0) (0, 1) (1, 1) (3, 1) (4, 1) (0, 2) (1, 2) (2, 2) (3, 2) (4, 2) (0, 3) (1, 3) (2, 3) (3, 3) (4, 3)])
overlay outlines(FFFFFF00, [])
overlay boxes(80FF4000, [])
extends below: 1
arrow from (-23.25000, 3.75000, 0.75000) to (-6.25000, 3.75000, -16.25000) arc 0.56123 colour FFFF0000
arrow cells from (2.35000, 1.35000) to (5.75000, 4.75000) length 3.75000
rrrrr#########
rrPrr....2222#
rrrrr####2222#
rrrrr####2222#
##############
" throw6 --dir 3 --at 2,1)
# ring from (10, 2) in room 1 with a foe at (12, 2): the skill menu puts the
# range into the aim; the foe's cell is boxed; row 4 lies two rows below.
expect_preview("preview ring dir 0 player 10,2 skill view none
reach:
aim: (8,0) (9,0) (10,0) (11,0) (12,0) (8,1) (9,1) (10,1) (11,1) (12,1) (8,2) (9,2) (11,2) (12,2) (8,3) (9,3) (10,3) (11,3) (12,3) (8,4) (9,4) (10,4) (11,4) (12,4)
targets: (12,2)
overlay grid(00000000, [])
overlay outlines(FFFF8000, [])
overlay outlines(FFFFFF00, [(8, 0) (9, 0) (10, 0) (11, 0) (12, 0) (8, 1) (9, 1) (10, 1) (11, 1) (12, 1) (8, 2) (9, 2) (11, 2) (12, 2) (8, 3) (9, 3) (10, 3) (11, 3) (12, 3) (8, 4) (9, 4) (10, 4) (11, 4) (12, 4)])
overlay boxes(80FF4000, [(12, 2)])
extends below: 1
arrow none
########AAAAA#
#1111...AAAAA#
#1111###AAPAT#
#1111###AAAAA#
########AAAAA#
" ring --dir 0 --at 10,2 --enemy 12,2)
