// Replays fuzz inputs through a target without libFuzzer:
//   fuzz_seeds TARGET INPUT...
// runs every file named, and every file inside each folder named (sorted by
// name, so a failure repeats), through target TARGET (the name of its
// "<name>_fuzz.cpp"). Used by the ordinary test suite over the committed
// seeds in fuzz/corpus/<target>/; a crash or sanitizer report fails the test.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/seed_targets.h"

namespace {

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

const fuzz_support::SeedTarget* FindTarget(const char* name) {
    for (const fuzz_support::SeedTarget& target : fuzz_support::SeedTargets()) {
        if (std::strcmp(target.name, name) == 0)
            return &target;
    }
    return nullptr;
}

int Usage(const char* problem) {
    std::fprintf(stderr, "%s\nusage: fuzz_seeds TARGET FILE-OR-FOLDER...\ntargets:", problem);
    for (const fuzz_support::SeedTarget& target : fuzz_support::SeedTargets())
        std::fprintf(stderr, " %s", target.name);
    std::fprintf(stderr, "\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage("no target named");
    const fuzz_support::SeedTarget* target = FindTarget(argv[1]);
    if (target == nullptr)
        return Usage((std::string("unknown target \"") + argv[1] + "\"").c_str());
    // The target's set-up sees the command line a libFuzzer program of its
    // own would: the program's name and the inputs.
    argv[1] = argv[0];
    int target_argc = argc - 1;
    char** target_argv = argv + 1;
    if (target->initialize != nullptr && target->initialize(&target_argc, &target_argv) != 0)
        return 1;
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < target_argc; ++i) {
        const std::filesystem::path arg(target_argv[i]);
        if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg)) {
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            }
        } else {
            files.push_back(arg);
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no inputs\n");
        return 1;
    }
    for (const std::filesystem::path& file : files) {
        const std::vector<std::uint8_t> bytes = ReadAll(file);
        // An exact-size heap copy, so a read past the end is caught.
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), copy.get());
        target->test_one_input(copy.get(), bytes.size());
    }
    std::printf("%s: %zu input(s) replayed\n", target->name, files.size());
    return 0;
}
