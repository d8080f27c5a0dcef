# Draws the lit, fogged test scene with "gametool device scene" and checks
# that a PNG of the scene's size was written.
#   cmake -DGAMETOOL=path -DWORK=folder -P device_scene.cmake

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${GAMETOOL}" device scene "${WORK}/scene.png"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "device scene failed (${rc}): ${out}${err}")
endif()
if(NOT out MATCHES "^wrote .*scene\\.png \\(320x240\\)")
  message(FATAL_ERROR "unexpected scene output: ${out}")
endif()
file(READ "${WORK}/scene.png" signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "scene.png is not a PNG file: ${signature}")
endif()

# Without OUT.png the verb says what it needs and fails.
execute_process(COMMAND "${GAMETOOL}" device scene
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "needs OUT.png")
  message(FATAL_ERROR "device scene without a file: ${rc} ${err}")
endif()
