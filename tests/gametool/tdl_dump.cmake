# "gametool tdl dump" with its options: keys read lowercased and through code
# page 932, a code page that does not exist, and a file that holds no value
# tree (its dump "(empty)" and a failing exit code).
#   cmake -DGAMETOOL=path -DFIXTURES=tests/tlib/fixtures -DNO_DOCUMENT=file -P tdl_dump.cmake

function(run)
  execute_process(COMMAND "${GAMETOOL}" tdl dump ${ARGN} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(rc "${rc}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

# Keys as written; the Japanese key does not fit code page 1252.
run("${FIXTURES}/keys_document.dat")
if(NOT rc EQUAL 0 OR NOT out STREQUAL "{\"Name\":\"x\",\"\":1}\n")
  message(FATAL_ERROR "plain dump (${rc}): ${out}${err}")
endif()

run("${FIXTURES}/keys_document.dat" --lowercase-keys --codepage 932)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "{\"name\":\"x\",\"名前\":1}\n")
  message(FATAL_ERROR "lowercase keys in code page 932 (${rc}): ${out}${err}")
endif()

run("${FIXTURES}/keys_document.dat" --codepage 99999)
if(rc EQUAL 0 OR NOT err MATCHES "\"99999\" is not a code page")
  message(FATAL_ERROR "unknown code page: rc ${rc}, out \"${out}\", err \"${err}\"")
endif()

run("${NO_DOCUMENT}")
if(rc EQUAL 0 OR NOT out STREQUAL "(empty)\n" OR NOT err MATCHES "holds no value tree")
  message(FATAL_ERROR "no value tree: rc ${rc}, out \"${out}\", err \"${err}\"")
endif()

# A file that is not there: the system's reason in words.
run("${FIXTURES}/no-such-document.dat")
if(rc EQUAL 0 OR NOT err MATCHES "cannot read \"[^\"]*no-such-document\\.dat\": No such file or directory \\(errno 2\\)")
  message(FATAL_ERROR "missing file: rc ${rc}, out \"${out}\", err \"${err}\"")
endif()
