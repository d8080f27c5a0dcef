// Packed archives (base/pak_archive.h) as a "*.pak" file beside the program:
// the input is the whole file.

#include "fuzz/fuzz_support.h"
#include "fuzz/pak_reading.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::UseWorkFolderAsProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::MountAndReadArchive({data, size});
    return 0;
}
