# "gametool battle probe area" on the kit's area range table
# (tests/battle/kit/state/range_rows.cpp, area_fixture_document) and the ASCII
# floors beside it: each probe prints the cells worked out by hand from the
# rows' shapes and option bits, and the floor with '@' for the user and '*'
# for the cells.
#   cmake -DGAMETOOL=<gametool> -DFOLDER=<fixture folder> -P battle_probe_area.cmake

include(${CMAKE_CURRENT_LIST_DIR}/run_gametool.cmake)

function(expect_area map expected)
  run(battle probe area --map ${FOLDER}/${map} ${ARGN} --program-folder ${FOLDER})
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "probe area ${ARGN} exited ${rc}: ${err}")
  endif()
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "probe area ${ARGN} printed:\n${out}\nnot:\n${expected}")
  endif()
endfunction()

# The north shape {0,-1} {0,-2} turned a quarter clockwise ({x,y} -> {-y,x}):
# {1,0} {2,0}, east of (2, 2).
expect_area(two_room.txt "area 1000 size 1 facing 2 line 0 at 2,2: row 1000 option 0x0, 2 cells {3,2} {4,2}
##############
#1111....2222#
#1@**####2222#
#1111####2222#
##############
" --at 2,2 --range 1000 --facing 2)
# Turned twice ({x,y} -> {-x,-y}): {0,1} {0,2}; no floor rule, so the wall
# cell (2, 4) stays.
expect_area(two_room.txt "area 1000 size 1 facing 4 line 0 at 2,2: row 1000 option 0x0, 2 cells {2,3} {2,4}
##############
#1111....2222#
#1@11####2222#
#1*11####2222#
##*###########
" --at 2,2 --range 1000 --facing 4)
# Size 2 east: {1,0} {2,0} shifted by {1,0} to {2,0} {3,0}.
expect_area(two_room.txt "area 1000 size 2 facing 2 line 0 at 2,1: row 1000 option 0x0, 2 cells {4,1} {5,1}
##############
#1@@**...2222#
#1@@1####2222#
#1111####2222#
##############
" --at 2,1 --range 1000 --size 2 --facing 2)
# Facing 8 names no list of a row per direction.
expect_area(two_room.txt "area 1000 size 1 facing 8 line 0 at 3,2: row 1000 option 0x0, 0 cells
##############
#1111....2222#
#11@1####2222#
#1111####2222#
##############
" --at 3,2 --range 1000 --facing 8)
# Bit 17, south-west: the north-east shape {1,-1} {2,-1} mirrored in both
# axes: {-1,1} {-2,1}, in row order (4, 3) (5, 3) from (6, 2).
expect_area(two_room.txt "area 1001 size 1 facing 5 line 0 at 6,2: row 1001 option 0x20000, 2 cells {4,3} {5,3}
##############
#1111....2222#
#1111#@##2222#
#111**###2222#
##############
" --at 6,2 --range 1001 --facing 5)
# Own room and open floor from (3, 1): the corridor cells (5, 1) (6, 1) go.
expect_area(two_room.txt "area 1004 size 1 facing 0 line 0 at 3,1: row 1004 option 0x600, 3 cells {1,1} {2,1} {4,1}
##############
#**@*....2222#
#1111####2222#
#1111####2222#
##############
" --at 3,1 --range 1004)
# From the corridor cell (6, 1): only the cells joined through the area;
# (4, 1) has no taken neighbour.
expect_area(two_room.txt "area 1005 size 1 facing 0 line 0 at 6,1: row 1005 option 0x600, 3 cells {7,1} {8,1} {9,1}
##############
#1111.@***222#
#1111####2222#
#1111####2222#
##############
" --at 6,1 --range 1005)
# The walls beside the user survive the open-floor filter; centre order
# around (1, 1), ties in row order.
expect_area(two_room.txt "area 1006 size 1 facing 0 line 0 at 1,1: row 1006 option 0x8200, 5 cells {1,0} {0,1} {2,1} {0,0} {2,0}
***###########
*@*11....2222#
#1111####2222#
#1111####2222#
##############
" --at 1,1 --range 1006)
# The unset offset translates in 64 bits to x = -2147483648 + 3; the
# offset 0x7FFFFFFF would pass the 32-bit range and is dropped.
expect_area(two_room.txt "area 1007 size 1 facing 0 line 0 at 3,2: row 1007 option 0x0, 2 cells {-2147483645,2} {4,2}
##############
#1111....2222#
#11@*####2222#
#1111####2222#
##############
" --at 3,2 --range 1007)
# Spreading: (3, 1) has no open neighbour, so the cut there also drops
# (6, 1), which alone (row 1003) is supported by (6, 2) and (6, 3).
expect_area(pocket.txt "area 1002 size 1 facing 0 line 0 at 1,1: row 1002 option 0x800, 0 cells
########
#@#.##.#
######.#
######.#
########
" --at 1,1 --range 1002)
expect_area(pocket.txt "area 1003 size 1 facing 0 line 0 at 1,1: row 1003 option 0x800, 1 cells {6,1}
########
#@#.##*#
######.#
######.#
########
" --at 1,1 --range 1003)

# A floor the probe cannot use is refused with its reason on stderr: a room
# side touching two passage cells (a room is one block, a block side has one
# doorway), and corridors with too many branches to be walked.
function(expect_refused map reason)
  run(battle probe area --map ${FOLDER}/${map} --at 1,2 --range 1000 --program-folder ${FOLDER})
  if(rc EQUAL 0 OR NOT err MATCHES "${reason}")
    message(FATAL_ERROR "probe area on ${map} exited ${rc} with:\n${err}\nnot the reason: ${reason}")
  endif()
endfunction()
expect_refused(two_doorways.txt "is refused: kit: room 1 has two doorways on one side")
expect_refused(scattered_rooms.txt "was not built: its corridors branch too much")
