# Runs the game headless for a few frames on the demo data with its user
# folders in WORK, and checks the exit status, the screenshot of the last
# frame (black: no script draws yet), the log header and "SafetyQuit".
#   cmake -DGAME=path -DDATA=folder -DWORK=folder -P headless_run.cmake

set(ENV{XDG_CONFIG_HOME} "${WORK}/config")
set(ENV{XDG_DATA_HOME} "${WORK}/data")
set(ENV{XDG_DOCUMENTS_DIR} "${WORK}/documents")
function(run_game)
  file(REMOVE_RECURSE "${WORK}")
  file(MAKE_DIRECTORY "${WORK}")
  execute_process(COMMAND "${GAME}" --data "${DATA}" --frames 5 --screenshot "${WORK}/last.png"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(rc "${rc}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()
run_game()
# The leak checker's own tracer now and then crashes at exit on a loaded
# machine while it walks the thread-local blocks that the graphics driver's
# libraries allocated ("Tracer caught signal 11"). That is a fault of the
# checker, not of the game: run again, with every check as before.
foreach(attempt RANGE 1 3)
  string(FIND "${err}" "LeakSanitizer has encountered a fatal error" tracer_fault)
  if(rc EQUAL 0 OR tracer_fault EQUAL -1)
    break()
  endif()
  message(STATUS "the leak checker failed by itself; running the game again")
  run_game()
endforeach()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game failed (${rc}): ${out}${err}")
endif()

file(READ "${WORK}/last.png" signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "last.png is not a PNG file: ${signature}")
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

file(READ "${WORK}/config/VelmarchWorks/orbelle_4_trial/settings.ini" settings)
if(NOT settings MATCHES "\"SafetyQuit\"=dword:00000000")
  message(FATAL_ERROR "SafetyQuit was not cleared at the normal end: ${settings}")
endif()
