# Runs the game headless for two seconds of frames on the demo data with its
# user folders in WORK, and checks the exit status, the screenshot of the
# last frame (the title screen, whose buttons have faded in by then: far more
# than the few hundred bytes of a blank frame), the log header, that no
# script or title data failed, that no file was missing and no device call
# failed, and "SafetyQuit".
#   cmake -DGAME=path -DDATA=folder -DWORK=folder -P headless_run.cmake

set(ENV{XDG_CONFIG_HOME} "${WORK}/config")
set(ENV{XDG_DATA_HOME} "${WORK}/data")
set(ENV{XDG_DOCUMENTS_DIR} "${WORK}/documents")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${GAME}" --data "${DATA}" --frames 120 --screenshot "${WORK}/last.png"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game failed (${rc}): ${out}${err}")
endif()

file(READ "${WORK}/last.png" signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "last.png is not a PNG file: ${signature}")
endif()
file(SIZE "${WORK}/last.png" png_size)
if(png_size LESS 20000)
  message(FATAL_ERROR "last.png (${png_size} bytes) is too plain to be the title screen")
endif()

set(log_file "${WORK}/documents/VelmarchWorks/orbelle_4_trial/orbelle_4.log")
if(NOT EXISTS "${log_file}")
  message(FATAL_ERROR "no log at ${log_file}")
endif()
file(READ "${log_file}" log HEX)
function(expect_text text)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "\\100" hex "${hex}")
  string(FIND "${log}" "${hex}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the log lacks \"${text}\"")
  endif()
endfunction()
expect_text("[Information]")
expect_text("Product:         ")
expect_text("Start Time:      ")
expect_text("Log Path:        ")
expect_text("[DirectSound]")
expect_text("[Direct3D]")
expect_text("[Input]")
function(expect_no_text text)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "\\100" hex "${hex}")
  string(FIND "${log}" "${hex}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the log has \"${text}\"")
  endif()
endfunction()
expect_no_text("script is not found")
expect_no_text("RunScript")
expect_no_text("Title: AddItem error.")
expect_no_text("Title: LoadPage error.")
# The demo provides every file the start reads, no device call fails, and no
# path is shown with the language placeholder.
expect_no_text("File not found.")
expect_no_text("INVALIDCALL")
expect_no_text("@LOCALIZAE_POINT@")

file(READ "${WORK}/config/VelmarchWorks/orbelle_4_trial/settings.ini" settings)
if(NOT settings MATCHES "\"SafetyQuit\"=dword:00000000")
  message(FATAL_ERROR "SafetyQuit was not cleared at the normal end: ${settings}")
endif()
