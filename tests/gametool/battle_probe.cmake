# "gametool battle probe range" on the hand-written range table of the
# battle kit (tests/battle/kit/state/range_rows.cpp): each lookup prints the row
# expected from the document.
#   cmake -DGAMETOOL=<gametool> -DFOLDER=<program folder> -P battle_probe.cmake

include(${CMAKE_CURRENT_LIST_DIR}/run_gametool.cmake)

function(expect_probe expected)
  run(battle probe range ${ARGN} --program-folder ${FOLDER})
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "probe ${ARGN} exited ${rc}: ${err}")
  endif()
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "probe ${ARGN} printed:\n${out}\nnot:\n${expected}")
  endif()
endfunction()

# A size-3 user falls back to the size-2 row.
expect_probe("range 10 size 3 companions 0: row 10 size 2 option 0x0
  list 0: {0,0} {1,0} {0,1} {1,1} {2,0} {0,2}
  list 1: {0,0} {1,0} {0,1} {1,1} {2,0} {0,2}
" 10 3)
# Derived with option 1 over size 2: the footprint's four offsets dropped.
expect_probe("range 40 size 2 companions 0: row 40 size 2 option 0x0
  list 0: {2,0} {0,2}
  list 1: {2,0} {0,2}
" 40 2)
# Derived on a derived row, bit 1 kept.
expect_probe("range 20 size 1 companions 0: row 20 size 1 option 0x2
  list 0: {0,-1}
  list 1: {0,-1}
" 20 1)
# Bit 16: three companions shift the id by 2.
expect_probe("range 60 size 1 companions 3: row 62 size 1 option 0x0
  list 0: {0,-3}
  list 1: {0,-3}
" 60 1 --companions 3)
# Bit 12: an extension of 3 reaches row 73.
expect_probe("range 70 size 1 companions 0 extension 3: row 73 size 1 option 0x0
  list 0: {0,-4}
  list 1: {0,-4}
" 70 1 --ext 3)
expect_probe("range 90 size 2 companions 0: row 90 size 1 option 0x20000
  north: {0,-1} {0,-2}
  north-east: {1,-1}
" 90 2)
expect_probe("range 91 size 1 companions 0: row 91 size 1 option 0x0
  list 0: {1,7} {-2147483648,-2147483648} {-2,-2147483648} {-2147483648,2147483647}
  list 1: {1,7} {-2147483648,-2147483648} {-2,-2147483648} {-2147483648,2147483647}
" 91 1)
expect_probe("range 30 size 1 companions 0: no row
" 30 1)
