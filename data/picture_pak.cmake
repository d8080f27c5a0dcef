# Makes data/picture.pak holding the pictures already drawn into DRAWN (its
# bmp\ folder and its subfolders) and "bmp\title.png", the frame drawn by
# "gametool device demo". The demo needs an OpenGL context; where none can be
# made the title is left out with a warning rather than failing the build, and
# the archive is left out only when it would be empty.
#   cmake -DGAMETOOL=path -DSTAGE=folder -DDRAWN=folder -DOUT=file.pak -P picture_pak.cmake

file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}/bmp")
if(DRAWN AND IS_DIRECTORY "${DRAWN}/bmp")
  file(COPY "${DRAWN}/bmp/" DESTINATION "${STAGE}/bmp" FILES_MATCHING PATTERN "*.png")
endif()
set(ENV{SDL_VIDEODRIVER} offscreen)
execute_process(COMMAND "${GAMETOOL}" device demo "${STAGE}/bmp/title.png"
                        --log "${STAGE}/../picture_pak_demo.log"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(WARNING "picture.pak without bmp\\title.png: gametool device demo failed (${rc}): ${err}")
  file(REMOVE "${STAGE}/bmp/title.png")
endif()
file(GLOB staged "${STAGE}/bmp/*")
if(NOT staged)
  message(WARNING "picture.pak left out: no picture to pack")
  file(REMOVE "${OUT}")
  return()
endif()
execute_process(COMMAND "${GAMETOOL}" pak pack "${STAGE}" "${OUT}" RESULT_VARIABLE rc
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gametool pak pack failed (${rc}): ${err}")
endif()
