# The demo data's sprites as the game finds them in data/sprite.pak, listed
# with "gametool sprite info": the message window's FRAME carries its four
# points and every button has its four pictures; the click-wait icon has its
# mode animations.
#   cmake -DGAMETOOL=path -DDATA=folder -P demo_sprites.cmake

function(info name)
  execute_process(COMMAND "${GAMETOOL}" sprite info ${name} --program-folder "${DATA}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "sprite info ${name} (${rc}): ${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

info(message)
if(NOT out MATCHES "\nanimation \"FRAME\": [^\n]* 4 points \\(1045, -17\\) \\(364, -159\\) \\(289, -133\\) \\(0, -190\\)\n")
  message(FATAL_ERROR "message: FRAME without its four points:\n${out}")
endif()
foreach(button SKIP AUTO LOG MENU SAVE QSAVE LOAD QLOAD)
  foreach(state ENABLE OVER DOWN DISABLE)
    if(NOT out MATCHES "\nanimation \"${button}_${state}\": 1 frames")
      message(FATAL_ERROR "message: no picture ${button}_${state}:\n${out}")
    endif()
  endforeach()
endforeach()

info(dibo)
foreach(name STANDARD AUTO_BEGIN AUTO AUTO_END SKIP_BEGIN SKIP SKIP_END)
  if(NOT out MATCHES "\nanimation \"${name}\": [1-9][0-9]* frames")
    message(FATAL_ERROR "dibo: no animation ${name}:\n${out}")
  endif()
endforeach()
