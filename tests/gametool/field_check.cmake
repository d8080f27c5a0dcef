# "gametool field check" on files written here: a material file's entries,
# a broken one's entries read before the error and the error line (exit 1),
# and an environment file's settings that differ from the defaults.
#   cmake -DGAMETOOL=path -DWORK=folder -P field_check.cmake

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/sample.txt"
     "// floor materials\r\n@texture floor01.bmp\r\n  @blend add @layer 3\r\n  @trans 2.5 128\r\n"
     "@material Water\r\n  @water 0.1 0\r\n")
file(WRITE "${WORK}/broken.txt" "@texture a.bmp\n@layer 2\n@layer 16\n@blend add\n")
file(WRITE "${WORK}/env.txt" "@camera 0 5 0 30 40 120\n@fog 100 900 64 96 128\n")

function(check name expected_rc expected)
  execute_process(COMMAND "${GAMETOOL}" field check ${ARGN} WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expected_rc)
    message(FATAL_ERROR "${name}: exit ${rc}, not ${expected_rc}\n${out}${err}")
  endif()
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "${name}: the output differs:\n${out}\nexpected:\n${expected}")
  endif()
endfunction()

set(defaults_1 "  zenable unset, zwrite unset, cull unset, zbias 0\n")
set(defaults_2 "  bump \"\" 255, normalmap \"\" 0, multi \"\" 1 1, cubemap \"\"\n")
check(sample 0
"\"sample.txt\": 2 entries
entry 0: @texture \"floor01.bmp\": blend 13 (add), layer 3, flags 0x00003008
${defaults_1}${defaults_2}  scroll 0: 0 0 0, trans 2.5 0.501961 0, anime 0 frames in 0 s, water 0.06 0.02
entry 1: @material \"Water\": blend 1 (copy), layer 0, flags 0x00003011
${defaults_1}${defaults_2}  scroll 0: 0 0 0, trans 4 0.4 0, anime 0 frames in 0 s, water 0.1 0
" sample.txt)

check(broken 1
"\"broken.txt\": 1 entry
entry 0: @texture \"a.bmp\": blend 1 (copy), layer 2, flags 0x00003001
${defaults_1}${defaults_2}  scroll 0: 0 0 0, trans 4 0.4 0, anime 0 frames in 0 s, water 0.06 0.02
CXFileExtend: error: file(broken.txt): line(3): レイヤーの指定が間違ってます。16
" broken.txt)

check(environment 0
"\"env.txt\": environment, 2 settings not at their default
camera: 0 5 0 0.523599 0.698132 120
fog: 1 0xFF406080 100 900
" env.txt --env)

check(no_file 1 "" missing.txt)
