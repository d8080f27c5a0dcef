// The frame metrics file "mainFrame" (script/menus/main_frame.h): any bytes, read
// as the program reads "data\mainFrame.dat".

#include <algorithm>

#include "fuzz/fuzz_support.h"
#include "script/menus/main_frame.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::UseWorkFolderAsProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const menu2::SMainFrame parsed = menu2::ParseMainFrame(bytes);
    // Exactly kMainFrameSize bytes must survive parsing and writing unchanged.
    if (size == menu2::kMainFrameSize) {
        const std::vector<std::uint8_t> again = menu2::WriteMainFrame(parsed);
        if (!std::equal(again.begin(), again.end(), bytes.begin()))
            __builtin_trap();
    } else if (parsed.values != menu2::SMainFrame{}.values) {
        // With any other length nothing may be taken from the bytes, so the values have to equal
        // those of a default-made frame.
        __builtin_trap();
    }
    fuzz_support::WriteWorkFile("data/mainFrame.dat", bytes);
    const menu2::SMainFrame loaded = menu2::LoadMainFrame();
    // The path through the file must agree with the parse from memory, also for a wrong length.
    if (loaded.values != parsed.values)
        __builtin_trap();
    return 0;
}
