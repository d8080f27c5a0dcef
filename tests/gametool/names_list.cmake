# "gametool names list": the records of a speaker name table made by our own
# writer (the fuzz seed "four_records"), and the built-in record of a
# program folder without the file.
#   cmake -DGAMETOOL=path -DWORK=dir -DTABLE=file -P names_list.cmake

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/with/data" "${WORK}/without")
file(COPY_FILE "${TABLE}" "${WORK}/with/data/mainName.dat")

function(run folder)
  execute_process(COMMAND "${GAMETOOL}" names list --program-folder "${folder}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(rc "${rc}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

run("${WORK}/with")
set(want "0: name \"\\*\", format \"%s\", indent 0, colour 0xFFFFFFFF\n"
         "1: name \"Mirelle\", format \"\\[%s\\]\", indent -2, colour 0xFF80C0FF\n"
         "2: name \"Tavisha\", format \"\", indent 3, colour 0xFFFFE0A0\n"
         "3: name \"Narrator\", format \"%d%s\", indent 0, colour 0xFFFFFFFF \\(format not used")
string(CONCAT want ${want})
if(NOT rc EQUAL 0 OR NOT out MATCHES "^${want}")
  message(FATAL_ERROR "table (${rc}): ${out}${err}")
endif()

run("${WORK}/without")
if(NOT rc EQUAL 0 OR NOT out STREQUAL "0: name \"*\", format \"%s\", indent 0, colour 0xFFFFFFFF\n")
  message(FATAL_ERROR "no table (${rc}): ${out}${err}")
endif()

execute_process(COMMAND "${GAMETOOL}" names list extra RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "wrong arguments")
  message(FATAL_ERROR "extra argument: rc ${rc}, err \"${err}\"")
endif()
