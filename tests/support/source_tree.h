#pragma once

// Where the checked-in test fixtures are: the source tree's tests/ folder,
// found the same way whatever folder the tests run from.

#include <filesystem>

namespace testing_support {

std::filesystem::path test_source_dir();

}  // namespace testing_support
