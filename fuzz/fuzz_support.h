#pragma once

// Shared pieces of the fuzz targets (fuzz/*_fuzz.cpp). Each target defines
// LLVMFuzzerTestOneInput and, when it needs one-time set-up,
// LLVMFuzzerInitialize; libFuzzer drives it in the fuzzing build, and in
// every build fuzz/seed_main.cpp replays the committed seeds through it,
// where the build renames the two entry points after the target so that one
// program holds every target.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace fuzz_support {

// One temporary folder for the whole run, made on first use and removed at
// exit; targets that read through files write their input into it.
const std::filesystem::path& WorkFolder();

// The work folder in Windows form, ending with '\'.
std::u16string WorkFolderWindows();

// Writes `bytes` to `relative` under the work folder (replacing the file) and
// forgets the cached folder listings, so the next lookup sees it.
std::filesystem::path WriteWorkFile(const std::string& relative,
                                    std::span<const std::uint8_t> bytes);

// Points the program folder, the settings store and the locale at the work
// folder ("en_US.UTF-8") with English as its one language file, and builds
// the file kinds, so readers that look for their files there find what a
// target wrote.
void UseWorkFolderAsProgram();

// Stops the run as a found fault when a property the target checks does
// not hold.
inline void Check(bool ok) {
    if (!ok)
        __builtin_trap();
}

// Splits fuzz input: takes the first bytes as a little-endian number (0 when
// too short) and leaves the rest.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Byte();
    std::uint32_t U32();
    // At most `count` bytes, fewer when the input runs out.
    std::span<const std::uint8_t> Take(std::size_t count);
    std::span<const std::uint8_t> Rest() { return Take(size_); }
    std::size_t Left() const { return size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace fuzz_support

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
