# Draws the device demo frame with "gametool device demo" and checks that a
# PNG and a log with the "[Direct3D]" device report were written.
#   cmake -DGAMETOOL=path -DWORK=folder -P device_demo.cmake

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${GAMETOOL}" device demo "${WORK}/demo.png" --log "${WORK}/demo.log"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "device demo failed (${rc}): ${out}${err}")
endif()
if(NOT out MATCHES "^wrote .*demo\\.png \\(640x360\\), log ")
  message(FATAL_ERROR "unexpected demo output: ${out}")
endif()

file(READ "${WORK}/demo.png" signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "demo.png is not a PNG file: ${signature}")
endif()

# The log is UTF-16LE: look for the section and two report lines in hex.
file(READ "${WORK}/demo.log" log HEX)
function(expect_text text)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "\\100" hex "${hex}")
  string(FIND "${log}" "${hex}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "demo.log lacks \"${text}\"")
  endif()
endfunction()
expect_text("[Direct3D]")
expect_text("Behavior: Hardware vp")
expect_text("Back Buffer:  640x360(X8R8G8B8)")
expect_text("AvailableTextureMem     : ")
