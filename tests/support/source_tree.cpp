/*
 * Makes a path from the build-time macro TAVRIN_TEST_SOURCE_DIR.
 */
#include "source_tree.h"

namespace testing_support {

std::filesystem::path test_source_dir() {
    return std::filesystem::path(TAVRIN_TEST_SOURCE_DIR);
}

}  // namespace testing_support
