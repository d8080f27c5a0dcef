#pragma once

// The rising effects' stored goldens (fixtures/): read back, and written
// afresh into the folder RISING_GOLDEN_OUT names, when it is set, for a
// look before they are stored (shots go to EFFECT_SHOT_OUT).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/source_tree.h"

namespace rising_testing {

inline std::filesystem::path golden_path(const std::string& name) {
    return testing_support::test_source_dir() / "effect/catalogue/rising/fixtures" / name;
}

inline std::string read_golden(const std::string& name) {
    std::ifstream in(golden_path(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The folder to write fresh goldens to, or empty.
inline std::filesystem::path golden_out() {
    const char* const out = std::getenv("RISING_GOLDEN_OUT");
    return out != nullptr ? std::filesystem::path(out) : std::filesystem::path();
}

inline void write_fresh(const std::string& name, const std::string& text) {
    if (!golden_out().empty())
        std::ofstream(golden_out() / name, std::ios::binary) << text;
}

}  // namespace rising_testing
