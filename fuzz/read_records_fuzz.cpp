// The read-message and chosen-option record files ("save\save900.dat" and
// "save\save901.dat"): the input as either file, parsed, written back and
// parsed again, and loaded by the records that mark and write it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "fuzz/fuzz_support.h"
#include "script/backlog/read_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (const auto read = ParseReadRecordFile(bytes)) {
        // What the writer makes of a parsed file reads back the same.
        if (ParseReadRecordFile(WriteReadRecordFile(*read)) != read)
            std::abort();
    }
    if (const auto options = ParseOptionRecordFile(bytes)) {
        if (ParseOptionRecordFile(WriteOptionRecordFile(*options)) != options)
            std::abort();
    }
    fuzz_support::WriteWorkFile("save900.dat", bytes);
    fuzz_support::WriteWorkFile("save901.dat", bytes);
    const std::u16string folder = fuzz_support::WorkFolderWindows();
    ReadRecordStore store(folder + u"save900.dat", folder + u"save901.dat");
    (void)store.MarkMessageRead(u"script\\a.scb", 9);
    (void)store.MarkMessageRead(u"A", 70000);
    (void)store.WriteReadRecords();
    (void)store.MarkOptionChosen(u"script\\a.scb", 3, 7);
    return 0;
}
