# "gametool battle probe outcome" on rows of the kit's skill-outcome case
# table (tools/battle_kit/scenarios/outcome_cases.cpp, where each row's placements are
# worked out): the tool prints the row's expected placements.
#   cmake -DGAMETOOL=<gametool> -P battle_probe_outcome.cmake

include(${CMAKE_CURRENT_LIST_DIR}/run_gametool.cmake)

function(expect_outcome name expected)
  run(battle probe outcome ${name})
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "probe outcome ${name} exited ${rc}: ${err}")
  endif()
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "probe outcome ${name} printed:\n${out}\nnot:\n${expected}")
  endif()
endfunction()

# A held unit (#1) and its 2 x 2 holder (#2): one placement at the holder's
# footprint with [held, holder].
expect_outcome(hug_pair "entry [3,3,5,5] cells (3,3) (4,3) (3,4) (4,4) targets #1 #2
area (3,3) (4,3) (5,3)
flags nearest 0 obstacle 0 free 1
ties 1 2 3 4
")
# The per-cell path: a+ b- c+ d- e+ partitioned by the user's own facing
# (east) into a e c | d b; one placement per candidate holding a unit.
expect_outcome(per_cell_by_dir "entry [6,2,7,3] cells (6,2) targets #1
entry [6,4,7,5] cells (6,4) targets #5
entry [4,3,5,4] cells (4,3) targets #3
area (6,2) (6,4) (4,3) (3,4) (2,3)
flags nearest 0 obstacle 0 free 1
ties 1 2 3 4
")
# Spread 0x220000F7 over two cells without targets: the fixed seed's pick,
# index 0.
expect_outcome(f7_two_cells "entry [3,3,4,4] cells (3,3) targets
area (3,3)
flags nearest 0 obstacle 0 free 1
ties 1 2 3 4
")
