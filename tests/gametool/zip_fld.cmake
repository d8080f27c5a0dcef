# "gametool zip unpack" of a zipped block our own ByteToZip wrote, of a file
# that is no block and of blocks above its size cap; "gametool fld dump" of a
# table file our own writer wrote, of a copy whose stored size no longer
# matches and of an empty file.
#   cmake -DGAMETOOL=path -DBLOCK=file -DTABLE=file -DNOT_A_BLOCK=file -DWORK=folder -P zip_fld.cmake

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

include("${CMAKE_CURRENT_LIST_DIR}/run_gametool.cmake")

run(zip unpack "${BLOCK}" "${WORK}/block.txt")
if(NOT rc EQUAL 0 OR NOT out MATCHES "^unpacked 1750 bytes from 162 into ")
  message(FATAL_ERROR "zip unpack (${rc}): ${out}${err}")
endif()
file(STRINGS "${WORK}/block.txt" lines)
list(LENGTH lines count)
list(GET lines 39 last)
if(NOT count EQUAL 40 OR NOT last STREQUAL "line 39: the slime guards the dungeon floor")
  message(FATAL_ERROR "unpacked text: ${count} lines, the last \"${last}\"")
endif()

# Text is no block: the reader's own line and a failing exit code.
run(zip unpack "${NOT_A_BLOCK}" "${WORK}/never.bin")
if(rc EQUAL 0 OR NOT err MATCHES "ZipToByte:_CZip::flush: error\\. Data error\\(-3\\)"
   OR EXISTS "${WORK}/never.bin")
  message(FATAL_ERROR "zip unpack of text: rc ${rc}, out \"${out}\", err \"${err}\"")
endif()

run(fld dump "${TABLE}")
set(expected "^\"[^\"]*small_table\\.dat\": 40 bytes, magic 46 4c 44 31, file size 40, "
             "recorded record size 8, recorded count 3\n"
             "3 records of 8 bytes\n"
             "0: 01 00 00 00 01 00 00 00\n"
             "1: 02 00 00 00 04 00 00 00\n"
             "2: 03 00 00 00 09 00 00 00\n$")
string(CONCAT expected ${expected})
if(NOT rc EQUAL 0 OR NOT out MATCHES "${expected}")
  message(FATAL_ERROR "fld dump (${rc}):\n${out}${err}")
endif()
# Records of another size than the file's: the check refuses them.
run(fld dump "${TABLE}" --record-size 12)
if(rc EQUAL 0 OR NOT err MATCHES "error: element size\\. +request size:12 recorded size:8")
  message(FATAL_ERROR "fld dump with another record size: rc ${rc}, out \"${out}\", err \"${err}\"")
endif()

# A copy with a byte more than its header says: the check's own reason,
# ending with the table's name as in the game's log.
file(COPY "${TABLE}" DESTINATION "${WORK}")
file(APPEND "${WORK}/small_table.dat" "x")
run(fld dump "${WORK}/small_table.dat")
if(rc EQUAL 0 OR NOT err MATCHES "error: file size\\. read size:41 wrote size:40 small_table\r?\n")
  message(FATAL_ERROR "fld dump of a longer file: rc ${rc}, out \"${out}\", err \"${err}\"")
endif()
# An empty table file has no records, and the game logs no line for it.
file(WRITE "${WORK}/empty_table.dat" "")
run(fld dump "${WORK}/empty_table.dat" --record-size 8)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "" OR NOT out MATCHES "0 records")
  message(FATAL_ERROR "fld dump of an empty file: rc ${rc}, out \"${out}\", err \"${err}\"")
endif()

# A block claiming more than a save may hold is refused before it is
# inflated: 70,000,000 bytes from a stream of 70,000 zero bytes (which a
# raw stream could expand to, but which does not inflate).
execute_process(COMMAND printf "\\132\\106\\001\\000\\200\\035\\054\\004\\160\\021\\001\\000"
                OUTPUT_FILE "${WORK}/claim_head.bin")
execute_process(COMMAND head -c 70000 /dev/zero OUTPUT_FILE "${WORK}/claim_stream.bin")
execute_process(COMMAND cat "${WORK}/claim_head.bin" "${WORK}/claim_stream.bin"
                OUTPUT_FILE "${WORK}/claim.zb")
run(zip unpack "${WORK}/claim.zb" "${WORK}/never.bin")
if(rc EQUAL 0 OR NOT err MATCHES "claims 70000000 bytes, more than the cap of 67108864"
   OR EXISTS "${WORK}/never.bin")
  message(FATAL_ERROR "zip unpack of a large claim: rc ${rc}, out \"${out}\", err \"${err}\"")
endif()
# Without the cap the reader tries it, and its stream is refused.
run(zip unpack "${WORK}/claim.zb" "${WORK}/never.bin" --max-size 0)
if(rc EQUAL 0 OR NOT err MATCHES "is not a whole zipped block" OR EXISTS "${WORK}/never.bin")
  message(FATAL_ERROR "zip unpack without a cap: rc ${rc}, out \"${out}\", err \"${err}\"")
endif()
# A lower cap refuses the small block.
run(zip unpack "${BLOCK}" "${WORK}/never.bin" --max-size 1000)
if(rc EQUAL 0 OR NOT err MATCHES "claims 1750 bytes, more than the cap of 1000")
  message(FATAL_ERROR "zip unpack with a low cap: rc ${rc}, out \"${out}\", err \"${err}\"")
endif()
file(REMOVE_RECURSE "${WORK}")
