# Makes data/picture.pak holding "bmp\title.png", the frame drawn by
# "gametool device demo". The demo needs an OpenGL context; where none can be
# made the archive is left out with a warning rather than failing the build.
#   cmake -DGAMETOOL=path -DSTAGE=folder -DOUT=file.pak -P picture_pak.cmake

file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}/bmp")
set(ENV{SDL_VIDEODRIVER} offscreen)
execute_process(COMMAND "${GAMETOOL}" device demo "${STAGE}/bmp/title.png"
                        --log "${STAGE}/../picture_pak_demo.log"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(WARNING "picture.pak left out: gametool device demo failed (${rc}): ${err}")
  file(REMOVE "${OUT}")
  return()
endif()
execute_process(COMMAND "${GAMETOOL}" pak pack "${STAGE}" "${OUT}" RESULT_VARIABLE rc
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gametool pak pack failed (${rc}): ${err}")
endif()
