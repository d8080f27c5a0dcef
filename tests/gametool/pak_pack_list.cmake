# Packs a small folder with "gametool pak pack", lists the archive with
# "gametool pak list" and reads entries with "gametool pak cat", then does
# the same with a copy cut one byte short and with an archive whose names are
# in code page 932.
#   cmake -DGAMETOOL=path -DWORK=folder -DCP932=archive -P pak_pack_list.cmake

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

# Not an archive: an error on stderr, with the reason, and a failing exit code.
execute_process(COMMAND "${GAMETOOL}" pak list "${WORK}/data/readme.txt"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT out STREQUAL "" OR NOT err MATCHES
   "not a readable archive: the file does not begin with \"PAK\" and a zero byte\n$")
  message(FATAL_ERROR "listing a text file: rc ${rc}, out \"${out}\", err \"${err}\"")
endif()
# A missing file: the system's reason in words beside its code.
execute_process(COMMAND "${GAMETOOL}" pak list "${WORK}/missing.pak"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES
   "cannot open \"[^\"]*missing\\.pak\": The system cannot find the file specified\\. \\(error 2\\)")
  message(FATAL_ERROR "listing a missing file: rc ${rc}, out \"${out}\", err \"${err}\"")
endif()

# One entry as the game reads it; names without regard to case, '/' or '\'.
execute_process(COMMAND "${GAMETOOL}" pak cat "${WORK}/out.pak" "sound/SE001.OGG"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "sound data")
  message(FATAL_ERROR "pak cat (${rc}): \"${out}\" ${err}")
endif()
foreach(name "nothing.txt" "empty")
  execute_process(COMMAND "${GAMETOOL}" pak cat "${WORK}/out.pak" "${name}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 0 OR NOT out STREQUAL "" OR NOT err MATCHES "has no entry|is a folder")
    message(FATAL_ERROR "pak cat ${name}: rc ${rc}, out \"${out}\", err \"${err}\"")
  endif()
endforeach()

# A copy that stopped one byte short: every name is listed, the entry whose
# data was cut is marked, and only that entry fails to read, with the reason.
file(SIZE "${WORK}/out.pak" size)
math(EXPR cut "${size} - 1")
execute_process(COMMAND head -c ${cut} "${WORK}/out.pak" OUTPUT_FILE "${WORK}/cut.pak")
execute_process(COMMAND "${GAMETOOL}" pak list "${WORK}/cut.pak"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
# (One string: square brackets would hold a list together.)
string(CONCAT expected "^ +- +-  empty\\\\\n"
                       " +23 +[0-9]+  readme\\.txt\n"
                       " +- +-  Sound\\\\\n"
                       " +10 +[0-9]+  Sound\\\\se001\\.ogg  \\[damaged: its data lies past "
                       "the end of the archive\\]\n"
                       "2 files, 2 folders, 33 bytes \\([0-9]+ packed\\), 1 damaged\n$")
if(NOT rc EQUAL 0 OR NOT out MATCHES "${expected}")
  message(FATAL_ERROR "listing the cut archive (${rc}):\n${out}${err}")
endif()
execute_process(COMMAND "${GAMETOOL}" pak cat "${WORK}/cut.pak" "readme.txt"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "hello hello hello hello")
  message(FATAL_ERROR "pak cat of an intact entry of the cut archive (${rc}): ${out}${err}")
endif()
execute_process(COMMAND "${GAMETOOL}" pak cat "${WORK}/cut.pak" "Sound\\se001.ogg"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES
   "ReadPakEntry: \"Sound\\\\se001\\.ogg\" in \"[^\"]*cut\\.pak\" cannot be read: its data lies past the end of the archive\n.*is damaged")
  message(FATAL_ERROR "pak cat of the cut entry: rc ${rc}, out \"${out}\", err \"${err}\"")
endif()

# Names in code page 932, read as such.
execute_process(COMMAND "${GAMETOOL}" pak list "${CP932}" --codepage 932
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "  データ\\\\声\\.txt\n")
  message(FATAL_ERROR "listing in code page 932 (${rc}): ${out}${err}")
endif()
execute_process(COMMAND "${GAMETOOL}" pak cat "${CP932}" "データ/声.txt" --codepage 932
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "voice data")
  message(FATAL_ERROR "pak cat in code page 932 (${rc}): ${out}${err}")
endif()
file(REMOVE_RECURSE "${WORK}")
