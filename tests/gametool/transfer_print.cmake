# "gametool transfer products|series|editions FILE": the records of tables
# made by our own writers (the fuzz seeds), a missing file and a wrong
# argument count.
#   cmake -DGAMETOOL=path -DCORPUS=dir -P transfer_print.cmake

function(run)
  execute_process(COMMAND "${GAMETOOL}" transfer ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(rc "${rc}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

run(products "${CORPUS}/products_and_a_remainder")
string(REPEAT "C" 16 code)
string(REPEAT "N" 58 name)
set(want "2 record(s); 17 trailing byte(s) ignored\n")
string(APPEND want "[1] {\"ORB4\", \"Orbelle trial\", {2, 3}, 4, {1}}\n")
string(APPEND want "[2] {\"${code}\", \"${name}\", {0}, 65535, {255, 255}}\n")
if(NOT rc EQUAL 0 OR NOT out STREQUAL want)
  message(FATAL_ERROR "products (${rc}): ${out}${err}")
endif()

run(series "${CORPUS}/series")
string(REPEAT "S" 32 full)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "2 record(s)\n[1] \"First series\"\n[2] \"${full}\"\n")
  message(FATAL_ERROR "series (${rc}): ${out}${err}")
endif()

run(editions "${CORPUS}/editions")
string(REPEAT "e" 16 code)
string(REPEAT "n" 44 name)
set(want "2 record(s)\n[1] {\"E1\", \"Standard\", 1}\n[2] {\"${code}\", \"${name}\", -7}\n")
if(NOT rc EQUAL 0 OR NOT out STREQUAL want)
  message(FATAL_ERROR "editions (${rc}): ${out}${err}")
endif()

run(products "${CORPUS}/no_such_file")
if(rc EQUAL 0 OR NOT err MATCHES "cannot read")
  message(FATAL_ERROR "missing file: rc ${rc}, err \"${err}\"")
endif()

run(series)
if(rc EQUAL 0 OR NOT err MATCHES "wrong arguments")
  message(FATAL_ERROR "no argument: rc ${rc}, err \"${err}\"")
endif()
