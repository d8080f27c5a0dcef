# Draws a tagged text with the bare "gametool text TEXT OUT.png" form and
# checks that a PNG of the default size was written; wrong arguments fail.
#   cmake -DGAMETOOL=path -DWORK=folder -P text_draw.cmake

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${GAMETOOL}" text "A[FF0000]b{01}<30:10,-20>c" "${WORK}/text.png"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gametool text failed (${rc}): ${out}${err}")
endif()
if(NOT out MATCHES "^wrote .*text\\.png \\(640x160\\), log ")
  message(FATAL_ERROR "unexpected output: ${out}")
endif()
if(NOT err STREQUAL "")
  message(FATAL_ERROR "unexpected messages: ${err}")
endif()
file(READ "${WORK}/text.png" signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "text.png is not a PNG file: ${signature}")
endif()
# A flat picture compresses to a few hundred bytes; glyphs make it larger.
file(SIZE "${WORK}/text.png" size)
if(size LESS 1500)
  message(FATAL_ERROR "text.png looks empty (${size} bytes)")
endif()

# The verb may be named; a missing output is refused.
execute_process(COMMAND "${GAMETOOL}" text draw "x" "${WORK}/named.png" --size 64x32
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "\\(64x32\\)")
  message(FATAL_ERROR "gametool text draw failed (${rc}): ${out}${err}")
endif()
execute_process(COMMAND "${GAMETOOL}" text "only-text"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "needs TEXT OUT.png")
  message(FATAL_ERROR "gametool text with one argument: ${rc} ${out}${err}")
endif()
