# "gametool sound name" tells a damaged sound from a missing one: a sound
# whose archive entry was cut short, and a loose file that is not a sound,
# are "damaged"; an intact sound of the same cut archive plays.
#   cmake -DGAMETOOL=path -DWORK=folder -P sound_damaged.cmake

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/data/sound" "${WORK}/game/sound")

include("${CMAKE_CURRENT_LIST_DIR}/run_gametool.cmake")

file(WRITE "${WORK}/note.txt" "tone 440 0.1 0.5\n")
foreach(name se001 se002)
  run(sound synth "${WORK}/note.txt" "${WORK}/data/sound/${name}.wav")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "sound synth (${rc}): ${out}${err}")
  endif()
endforeach()
run(pak pack "${WORK}/data" "${WORK}/whole.pak")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pak pack (${rc}): ${out}${err}")
endif()
# se002.wav's data comes last; the copy stops one byte short of it.
file(SIZE "${WORK}/whole.pak" size)
math(EXPR cut "${size} - 1")
execute_process(COMMAND head -c ${cut} "${WORK}/whole.pak" OUTPUT_FILE "${WORK}/game/sounds.pak")
file(WRITE "${WORK}/game/sound/se003.wav" "RIFF, but not a sound")

run(sound name se001 "${WORK}/se001.wav" --program-folder "${WORK}/game")
if(NOT rc EQUAL 0 OR NOT out MATCHES "^se001: 1 channel\\(s\\), 44100 Hz")
  message(FATAL_ERROR "the intact sound (${rc}): ${out}${err}")
endif()
run(sound name se002 "${WORK}/se002.wav" --program-folder "${WORK}/game")
if(rc EQUAL 0 OR NOT err MATCHES "cannot be read: its data lies past the end of the archive"
   OR NOT err MATCHES "the sound \"se002\" is damaged")
  message(FATAL_ERROR "the cut sound: rc ${rc}, out \"${out}\", err \"${err}\"")
endif()
run(sound name se003 "${WORK}/se003.wav" --program-folder "${WORK}/game")
if(rc EQUAL 0 OR NOT err MATCHES "the sound \"se003\" is damaged")
  message(FATAL_ERROR "the loose file that is no sound: rc ${rc}, out \"${out}\", err \"${err}\"")
endif()
run(sound name se004 "${WORK}/se004.wav" --program-folder "${WORK}/game")
if(rc EQUAL 0 OR NOT err MATCHES "no sound \"se004\"")
  message(FATAL_ERROR "a missing sound: rc ${rc}, out \"${out}\", err \"${err}\"")
endif()
file(REMOVE_RECURSE "${WORK}")
