# Packs a generated picture into an archive with "gametool pak pack" and
# draws it with "gametool texture draw" (and the bare "gametool texture"),
# loading it through its file kind from the archive of a program folder.
#   cmake -DGAMETOOL=path -DWORK=folder -P texture_draw.cmake

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/data/bmp" "${WORK}/game")

include("${CMAKE_CURRENT_LIST_DIR}/run_gametool.cmake")

# The picture: the device demo's frame, written by our own code.
run(device demo "${WORK}/data/bmp/title.png" --log "${WORK}/demo.log")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "device demo failed (${rc}): ${out}${err}")
endif()
run(pak pack "${WORK}/data" "${WORK}/game/data.pak")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pak pack failed (${rc}): ${err}")
endif()
file(REMOVE_RECURSE "${WORK}/data")

run(texture draw "bmp\\title" "${WORK}/out.png" --program-folder "${WORK}/game")
if(NOT rc EQUAL 0 OR NOT out MATCHES "^wrote .*out\\.png \\(640x360, X8R8G8B8\\)\n$")
  message(FATAL_ERROR "texture draw (${rc}): ${out}${err}")
endif()
file(READ "${WORK}/out.png" signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "out.png is not a PNG file: ${signature}")
endif()

# The default verb: "gametool texture PATH OUT.png".
run(texture "bmp/title" "${WORK}/bare.png" --program-folder "${WORK}/game")
if(NOT rc EQUAL 0 OR NOT out MATCHES "bare\\.png \\(640x360")
  message(FATAL_ERROR "bare texture (${rc}): ${out}${err}")
endif()

# A texture that is nowhere: an error and a failing exit code.
run(texture draw "bmp\\missing" "${WORK}/missing.png" --program-folder "${WORK}/game")
if(rc EQUAL 0 OR NOT err MATCHES "missing or not a readable image" OR EXISTS "${WORK}/missing.png")
  message(FATAL_ERROR "missing texture: rc ${rc}, out \"${out}\", err \"${err}\"")
endif()
file(REMOVE_RECURSE "${WORK}")
