# Draws the frames of a sprite with "gametool sprite" (and "gametool sprite
# draw"), loading the sprite file through its file kind from a program
# folder; its texture is the device demo's frame, written by our own code.
#   cmake -DGAMETOOL=path -DFIXTURE=strip.spr -DWORK=folder -P sprite_draw.cmake

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/game/sprite")

include("${CMAKE_CURRENT_LIST_DIR}/run_gametool.cmake")

run(device demo "${WORK}/game/sprite/strip.png" --log "${WORK}/demo.log")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "device demo failed (${rc}): ${out}${err}")
endif()
file(COPY "${FIXTURE}" DESTINATION "${WORK}/game/sprite")

# "gametool sprite NAME OUT.png": three frames of 32 x 24 side by side.
run(sprite strip "${WORK}/out.png" --program-folder "${WORK}/game")
if(NOT rc EQUAL 0 OR NOT out MATCHES "^wrote .*out\\.png \\(3 frames of 32x24, 2 animations\\)\n$")
  message(FATAL_ERROR "sprite (${rc}): ${out}${err}")
endif()
file(READ "${WORK}/out.png" head LIMIT 24 HEX)
# The PNG signature, then the header chunk: 96 x 24 pixels.
if(NOT head STREQUAL "89504e470d0a1a0a0000000d494844520000006000000018")
  message(FATAL_ERROR "out.png is not a 96x24 PNG file: ${head}")
endif()

run(sprite draw STRIP "${WORK}/named.png" --program-folder "${WORK}/game")
if(NOT rc EQUAL 0 OR NOT out MATCHES "named\\.png \\(3 frames")
  message(FATAL_ERROR "sprite draw (${rc}): ${out}${err}")
endif()

# A sprite that is nowhere: an error and a failing exit code.
run(sprite missing "${WORK}/missing.png" --program-folder "${WORK}/game")
if(rc EQUAL 0 OR NOT err MATCHES "missing or not a readable sprite file"
   OR EXISTS "${WORK}/missing.png")
  message(FATAL_ERROR "missing sprite: rc ${rc}, out \"${out}\", err \"${err}\"")
endif()
file(REMOVE_RECURSE "${WORK}")
