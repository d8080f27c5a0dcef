# The developer tool on damaged files says what is wrong with them: a gallery
# flag file cut inside its last name prints the whole names and reports the
# cut; a save file cut short names the check that failed, in "save dump" and
# in "savedoc print" alike.
#   cmake -DGAMETOOL=path -DFIXTURES=tests/menu/fixtures -DWORK=folder -P damaged_files.cmake

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

include("${CMAKE_CURRENT_LIST_DIR}/run_gametool.cmake")

# A copy of `source` without its last `drop` bytes.
function(cut_copy source drop target)
  file(SIZE "${source}" size)
  math(EXPR keep "${size} - ${drop}")
  execute_process(COMMAND head -c ${keep} "${source}" OUTPUT_FILE "${target}")
endfunction()

# The flag file's last name ends with its NUL: without it the name is cut.
cut_copy("${FIXTURES}/title_flags.dat" 1 "${WORK}/cut_flags.dat")
run(gallery names "${WORK}/cut_flags.dat" "${FIXTURES}/title_code.dat")
if(rc EQUAL 0 OR NOT out STREQUAL "cg01.png\nev_03.png\n"
   OR NOT err MATCHES "ends inside a name: its last 7 byte\\(s\\) have no terminator")
  message(FATAL_ERROR "cut flag file: rc ${rc}, out \"${out}\", err \"${err}\"")
endif()

cut_copy("${FIXTURES}/save005.dat" 5 "${WORK}/cut_save.dat")
run(save dump "${WORK}/cut_save.dat")
if(rc EQUAL 0 OR NOT err MATCHES "is no save file: The zipped block is cut short: its stream claims 132 bytes, 127 follow the head\\.")
  message(FATAL_ERROR "save dump of a cut save: rc ${rc}, out \"${out}\", err \"${err}\"")
endif()
run(savedoc print "${WORK}/cut_save.dat")
if(rc EQUAL 0 OR NOT err MATCHES "is a save file the game cannot read: The zipped block is cut short"
   OR err MATCHES "size class")
  message(FATAL_ERROR "savedoc print of a cut save: rc ${rc}, out \"${out}\", err \"${err}\"")
endif()
file(REMOVE_RECURSE "${WORK}")
