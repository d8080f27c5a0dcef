# Packs a small folder with "gametool pak pack" and lists the archive with
# "gametool pak list".
#   cmake -DGAMETOOL=path -DWORK=folder -P pak_pack_list.cmake

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/data/Sound" "${WORK}/data/empty")
file(WRITE "${WORK}/data/Sound/se001.ogg" "sound data")
file(WRITE "${WORK}/data/readme.txt" "hello hello hello hello")

execute_process(COMMAND "${GAMETOOL}" pak pack "${WORK}/data" "${WORK}/out.pak"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pak pack failed (${rc}): ${err}")
endif()
if(NOT out MATCHES "^packed 2 files, 33 bytes, into ")
  message(FATAL_ERROR "unexpected pack output: ${out}")
endif()

execute_process(COMMAND "${GAMETOOL}" pak list "${WORK}/out.pak"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pak list failed (${rc}): ${err}")
endif()
# Names in the order of their names without regard to case; folders end with '\'.
set(expected "^ +- +-  empty\\\\\n"
             " +23 +[0-9]+  readme\\.txt\n"
             " +- +-  Sound\\\\\n"
             " +10 +[0-9]+  Sound\\\\se001\\.ogg\n"
             "2 files, 2 folders, 33 bytes \\([0-9]+ packed\\)\n$")
string(CONCAT expected ${expected})
if(NOT out MATCHES "${expected}")
  message(FATAL_ERROR "unexpected listing:\n${out}")
endif()

# Not an archive: an error on stderr and a failing exit code.
execute_process(COMMAND "${GAMETOOL}" pak list "${WORK}/data/readme.txt"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "not a readable archive" OR NOT out STREQUAL "")
  message(FATAL_ERROR "listing a text file: rc ${rc}, out \"${out}\", err \"${err}\"")
endif()
file(REMOVE_RECURSE "${WORK}")
