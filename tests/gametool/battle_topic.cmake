# "gametool battle": --help lists the verbs on stdout and exits 0; an
# unknown verb says so on stderr and exits 2.
#   cmake -DGAMETOOL=<gametool> -P battle_topic.cmake
execute_process(COMMAND ${GAMETOOL} battle --help
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "battle --help exited ${code}: ${err}")
endif()
if(NOT out MATCHES "usage: gametool battle VERB" OR NOT out MATCHES "\nverbs:\n  standin ")
  message(FATAL_ERROR "battle --help does not list the verbs:\n${out}")
endif()
execute_process(COMMAND ${GAMETOOL} battle no-such-verb
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 2)
  message(FATAL_ERROR "an unknown verb exited ${code}, not 2")
endif()
if(NOT err MATCHES "unknown verb \"no-such-verb\"" OR NOT out STREQUAL "")
  message(FATAL_ERROR "an unknown verb printed:\nstdout: ${out}\nstderr: ${err}")
endif()
execute_process(COMMAND ${GAMETOOL} battle standin --dt 0
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 2 OR NOT err MATCHES "--dt takes seconds")
  message(FATAL_ERROR "a zero step was taken: ${code} ${err}")
endif()
