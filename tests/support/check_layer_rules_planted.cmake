# The layer rules check (check_layer_rules.cmake) on a small made-up tree and
# link graph of its own that breaks each rule once, next to what the rules
# allow: a rules library reaching a forbidden group through another
# library, a library in no group, a rule naming no group, two sibling
# folders, two nested sibling folders and a folder and its own sub-folder
# that include each other both ways, a listed pair that does (passed) and
# one that no longer does, and three libraries under an acyclic folder that
# link in a circle. An executable's main.cpp, a one-way include, a library
# of that folder that only links into the circle and a circle outside it
# must pass. The check must fail naming exactly the planted faults.
#   cmake -DCHECK=<check_layer_rules.cmake> -DWORK=<folder> -P check_layer_rules_planted.cmake
cmake_policy(SET CMP0057 NEW)
file(REMOVE_RECURSE "${WORK}")
set(tree "${WORK}/tree")
file(WRITE "${WORK}/layers.txt"
     "low|low||\n"
     "core_lib|top/core|low|\n"
     "mid|game/mid|core_lib|\n"
     "rules|game/rules|mid,low|\n"
     "fine|game/rules/fine|low|\n"
     "stray|odd|low|\n"
     "prog|app|low|main.cpp\n"
     "ring_a|game/ring/a|ring_b,low|\n"
     "ring_b|game/ring/b|ring_c|\n"
     "ring_c|game/ring/c|ring_a,mid|\n"
     "ring_d|game/ring/d|ring_a|\n"
     "round_a|game/round_a|round_b|\n"
     "round_b|game/round_b|round_a|\n")
file(WRITE "${WORK}/rules.txt"
     "# Made-up rules.\n"
     "group low low\n"
     "group core top/core\n"
     "group game game   # the game\n"
     "group rules game/rules\n"
     "group app app\n"
     "forbid rules core\n"
     "forbid low core game rules\n"
     "forbid game elsewhere\n"
     "pair game/y game/x\n"
     "pair game/p game/q\n"
     "acyclic game/ring\n")
function(source path)
  set(text "// ${path}\n")
  foreach(include ${ARGN})
    string(APPEND text "#include \"${include}\"\n")
  endforeach()
  file(WRITE "${tree}/${path}" "${text}")
endfunction()
source(low/l.h)
source(top/core/c.h low/l.h)
source(game/mid/b.h top/core/c.h app/app.h)
source(game/mid/b.cpp game/mid/b.h game/rules/a.h)
source(game/rules/a.h game/mid/b.h low/l.h generated/version.h)
source(game/rules/r.cpp game/rules/fine/f.h)
source(game/rules/fine/f.h low/l.h)
source(game/rules/fine/f.cpp game/rules/fine/f.h game/rules/r.h)
source(game/rules/r.h)
source(game/x/x.h game/y/y.h)
source(game/y/y.h game/x/x.h)
source(game/p/p.h game/q/q.h)
source(game/q/q.h)
source(game/deep/one/o.h game/deep/two/t.h)
source(game/deep/two/t.cpp game/deep/one/o.h)
source(game/deep/two/t.h)
source(odd/s.h low/l.h)
source(app/app.h)
source(app/main.cpp game/mid/b.h)

execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${tree} -DLAYERS=${WORK}/layers.txt -DRULES=${WORK}/rules.txt
                        -P "${CHECK}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a tree that breaks the rules:\n${out}")
endif()
set(expected
    "${WORK}/rules.txt: \"forbid game\" names elsewhere, which is no group"
    "library stray (odd/) belongs to no group of ${WORK}/rules.txt"
    "library rules (rules) reaches core: rules -> mid -> core_lib"
    "folders game/mid/ and game/rules/ include each other: 1 includes one way (game/mid/b.cpp), 1 the other (game/rules/a.h)"
    "folders game/rules/ and game/rules/fine/ include each other: 1 includes one way (game/rules/r.cpp), 1 the other (game/rules/fine/f.cpp)"
    "folders game/deep/one/ and game/deep/two/ include each other: 1 includes one way (game/deep/one/o.h), 1 the other (game/deep/two/t.cpp)"
    "folders game/p <-> game/q no longer include each other both ways: drop their pair from ${WORK}/rules.txt"
    "libraries under game/ring/ link in a circle: ring_a -> ring_b -> ring_c -> ring_a")
string(REGEX REPLACE "\n[ \t]*\n" "\n" err "${err}")
# The check indents its faults by two under its own first line, which
# the message indents by two more.
string(REGEX MATCHALL "\n    [^\n]+" found "${err}")
list(TRANSFORM found STRIP)
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  list(JOIN found "\n  " found_text)
  list(JOIN expected "\n  " expected_text)
  message(FATAL_ERROR "the check found:\n  ${found_text}\nnot:\n  ${expected_text}")
endif()
list(LENGTH found count)
message(STATUS "the check fails on the ${count} planted faults and on nothing else")
