# Runs the build tree's game without --data, where it must find the build's
# data folder and play the demo, and with an empty data folder, where it must
# say which folders it looked in and fail.
#   cmake -DGAME=path -DWORK=folder -P data_folder_run.cmake

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/empty")
set(ENV{XDG_CONFIG_HOME} "${WORK}/config")
set(ENV{XDG_DATA_HOME} "${WORK}/data")
set(ENV{XDG_DOCUMENTS_DIR} "${WORK}/documents")
unset(ENV{ORBELLE_PROGRAM_FOLDER})
set(log_file "${WORK}/documents/VelmarchWorks/orbelle_4_trial/orbelle_4.log")

# Whether the UTF-16 log holds the ASCII `text`.
function(log_has text out)
  if(NOT EXISTS "${log_file}")
    message(FATAL_ERROR "no log at ${log_file}")
  endif()
  file(READ "${log_file}" log HEX)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "\\100" hex "${hex}")
  string(FIND "${log}" "${hex}" at)
  if(at EQUAL -1)
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

execute_process(COMMAND "${GAME}" --frames 5 RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "without --data the game failed (${rc}): ${out}${err}")
endif()
log_has("script is not found" no_script)
log_has("[Input]" started)
if(no_script OR NOT started)
  message(FATAL_ERROR "without --data the game did not find the build's data")
endif()

execute_process(COMMAND "${GAME}" --data "${WORK}/empty" --frames 5 RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "an empty data folder did not fail the game: ${out}${err}")
endif()
string(FIND "${err}" "${WORK}/empty" named)
string(FIND "${err}" "--data" option)
if(named EQUAL -1 OR option EQUAL -1)
  message(FATAL_ERROR "the message names neither the folder nor --data: ${err}")
endif()
log_has("error: The game data" logged)
if(NOT logged)
  message(FATAL_ERROR "the log lacks the message")
endif()
