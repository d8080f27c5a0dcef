# "gametool skin": the menu skins drawn headless from the demo data's skin
# pictures as the game finds them in data/picture.pak; a folder without them
# is an error on stderr with a failing exit code and no picture.
#   cmake -DGAMETOOL=path -DDATA=folder -DWORK=folder -P skin_draw.cmake

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/empty")

include("${CMAKE_CURRENT_LIST_DIR}/run_gametool.cmake")

run(skin "${WORK}/skin.png" --program-folder "${DATA}")
if(NOT rc EQUAL 0 OR NOT out MATCHES "^wrote .*skin\\.png \\(320x240\\)\n$")
  message(FATAL_ERROR "skin (${rc}): ${out}${err}")
endif()
file(READ "${WORK}/skin.png" head LIMIT 24 HEX)
# The PNG signature, then the header chunk: 320 x 240 pixels.
if(NOT head STREQUAL "89504e470d0a1a0a0000000d4948445200000140000000f0")
  message(FATAL_ERROR "skin.png is not a 320x240 PNG file: ${head}")
endif()

run(skin draw "${WORK}/same.png" --program-folder "${DATA}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "skin draw (${rc}): ${out}${err}")
endif()
file(SHA256 "${WORK}/skin.png" first)
file(SHA256 "${WORK}/same.png" second)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "two drawings of the same skins differ")
endif()

# Without the pictures: every missing one named, nothing written.
run(skin "${WORK}/missing.png" --program-folder "${WORK}/empty")
if(rc EQUAL 0 OR NOT err MATCHES "gametool skin draw: cannot load \"bmp\\\\frame0\" .*\"bmp\\\\frame5\""
   OR EXISTS "${WORK}/missing.png")
  message(FATAL_ERROR "missing pictures: rc ${rc}, out \"${out}\", err \"${err}\"")
endif()

# Wrong arguments: the reason on stderr, exit code 2.
run(skin draw)
if(NOT rc EQUAL 2 OR NOT err MATCHES "needs OUT.png")
  message(FATAL_ERROR "no arguments: rc ${rc}, err \"${err}\"")
endif()
run(skin "${WORK}/x.png" --scale 2)
if(NOT rc EQUAL 2 OR NOT err MATCHES "unexpected option \"--scale\"")
  message(FATAL_ERROR "unknown option: rc ${rc}, err \"${err}\"")
endif()

# Help at the topic and the verb.
run(skin --help)
if(NOT rc EQUAL 0 OR NOT out MATCHES "draw OUT.png \\[--program-folder DIR\\]")
  message(FATAL_ERROR "skin --help (${rc}): ${out}${err}")
endif()
run(skin draw --help)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^usage: gametool skin draw OUT.png")
  message(FATAL_ERROR "skin draw --help (${rc}): ${out}${err}")
endif()
file(REMOVE_RECURSE "${WORK}")
