#pragma once

// The shot compare as a test assertion, for the tests (which link the test
// framework): writes the shot to `output`, then compares it with its golden.
//
//   EXPECT_TRUE(screen_testing::ShotMatches(shot, golden, dir.path() / "scene.png"));

#include <gtest/gtest.h>

#include "screen/kit/shot_compare.h"

namespace screen_testing {

inline ::testing::AssertionResult ShotMatches(const screen_kit::shot_t& shot,
                                              const screen_kit::shot_t& golden,
                                              const std::filesystem::path& output,
                                              const compare_options_t& options = {}) {
    std::string why;
    if (!screen_kit::write_shot(output, shot, why))
        return ::testing::AssertionFailure() << output.string() << ": " << why;
    const compare_result_t result = compare_shot(shot, golden, output, options);
    if (result.pass)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << result.message;
}

}  // namespace screen_testing
