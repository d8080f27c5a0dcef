# Packs the demo data with "gametool pak pack" and draws the walker's walk
# cycle with "gametool model" from the archive of a program folder: a strip
# of eight frames in which the skinned leg moves.
#   cmake -DGAMETOOL=path -DDEMO=data/demo -DWORK=folder -P model_draw.cmake

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/game")

include("${CMAKE_CURRENT_LIST_DIR}/run_gametool.cmake")

run(pak pack "${DEMO}" "${WORK}/game/demo.pak")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pak pack failed (${rc}): ${err}")
endif()

# The default verb: "gametool model PATH ANIMATION OUT.png".
run(model "mesh\\walker.x" walk "${WORK}/walk.png" --program-folder "${WORK}/game")
if(NOT rc EQUAL 0 OR NOT out MATCHES
   "^wrote .*walk\\.png \\(1280x160, 8 frames of \"walk\", period 1 s\\)\n")
  message(FATAL_ERROR "model draw (${rc}): ${out}${err}")
endif()
file(READ "${WORK}/walk.png" signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "walk.png is not a PNG file: ${signature}")
endif()

# Every frame shows the model, and the frames differ: it walks.
string(REGEX MATCHALL "frame [0-9]+: [1-9][0-9]* pixels around \\([0-9.]+, [0-9.]+\\)"
       frames "${out}")
list(LENGTH frames count)
if(NOT count EQUAL 8)
  message(FATAL_ERROR "expected 8 drawn frames: ${out}")
endif()
string(REGEX MATCHALL "around \\([0-9.]+, [0-9.]+\\)" places "${out}")
list(REMOVE_DUPLICATES places)
list(LENGTH places distinct)
if(distinct LESS 3)
  message(FATAL_ERROR "the frames do not move: ${out}")
endif()

run(model draw "mesh/walker" idle "${WORK}/idle.png" --frames 2 --size 64
    --program-folder "${WORK}/game")
if(NOT rc EQUAL 0 OR NOT out MATCHES "idle\\.png \\(128x64, 2 frames of \"idle\", period 0.5 s\\)")
  message(FATAL_ERROR "idle draw (${rc}): ${out}${err}")
endif()

# Without an animation: the bind pose, one frame by default.
run(model draw "mesh\\walker.x" "${WORK}/bind.png" --program-folder "${WORK}/game")
if(NOT rc EQUAL 0 OR NOT out MATCHES "bind\\.png \\(160x160, 1 frame of the bind pose\\)\n"
   OR NOT out MATCHES "frame 0: [1-9][0-9]* pixels")
  message(FATAL_ERROR "bind pose draw (${rc}): ${out}${err}")
endif()

# What the model holds.
run(model info "mesh\\walker.x" --program-folder "${WORK}/game")
set(expected "^\"mesh\\\\walker\\.x\": 3 frames, 1 meshes, 2 bones, 2 animation sets\n"
             "frames:\n  \"Walker\"\n    \"Thigh\"\n      \"Shin\"\n"
             "meshes:\n  \"Leg\" in frame \"Walker\": 32 vertices, 20 faces, 1 materials, "
             "skinned to 2 bones\n    material 0 \"leg\": texture none\n"
             "bones:\n  \"Thigh\"\n  \"Shin\"\n"
             "animation sets:\n  \"walk\": period 1 s\n  \"idle\": period 0.5 s\n$")
string(CONCAT expected ${expected})
if(NOT rc EQUAL 0 OR NOT out MATCHES "${expected}")
  message(FATAL_ERROR "model info (${rc}): ${out}${err}")
endif()
run(model info "mesh\\nothing.x" --program-folder "${WORK}/game")
if(rc EQUAL 0 OR NOT err MATCHES "File not found.*did not load")
  message(FATAL_ERROR "model info of a missing model: rc ${rc}, out \"${out}\", err \"${err}\"")
endif()

# An animation the model lacks: an error and a failing exit code.
run(model "mesh\\walker.x" dance "${WORK}/dance.png" --program-folder "${WORK}/game")
if(rc EQUAL 0 OR NOT err MATCHES "has no animation \"dance\"" OR EXISTS "${WORK}/dance.png")
  message(FATAL_ERROR "missing animation: rc ${rc}, out \"${out}\", err \"${err}\"")
endif()
file(REMOVE_RECURSE "${WORK}")
