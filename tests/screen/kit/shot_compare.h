#pragma once

// The tolerant compare of a shot with its golden: the same size, and at
// most 0.5 % of the pixels with a channel (alpha included) more than 8 away
// from the golden's. A failure prints the count and writes a diff picture
// beside the shot's file. A golden that is one flat colour proves little
// (a blank frame matches it), so it is refused unless the test declares
// it flat; a golden declared flat must be.
//
// Goldens are worked out from the numbers the screens must show, or looked
// at, before they are stored; never taken from a first run.

#include <cstdint>
#include <filesystem>
#include <string>

#include "tools/screen_kit/shot.h"

namespace screen_testing {

struct compare_options_t {
    // Largest difference of a channel that still counts as equal.
    int tolerance = 8;
    // Pixels that may be over the tolerance, in millionths of the picture
    // (0.5 %: 4,608 of 1280 x 720).
    std::uint32_t share_millionths = 5000;
    // The golden is meant to be one flat colour.
    bool flat_golden = false;
};

struct compare_result_t {
    bool pass = false;
    // Pixels over the tolerance, and how many may be.
    std::uint64_t over = 0;
    std::uint64_t allowed = 0;
    std::string message;
    // The diff picture written on failure; empty when none was.
    std::filesystem::path diff;
};

// Compares `shot` with `golden`. `output` is the shot's file (written by
// the caller or not); on a failure with both pictures of one size the diff
// picture goes to "<output's stem>.diff.png" beside it: pixels over the
// tolerance red, other differing pixels yellow, equal pixels the golden at
// a quarter of its brightness. The failure's message also goes to standard
// error.
compare_result_t compare_shot(const screen_kit::shot_t& shot, const screen_kit::shot_t& golden,
                              const std::filesystem::path& output,
                              const compare_options_t& options = {});

// Whether every pixel of `shot` is one colour (put in `colour`); false for
// an empty shot.
bool is_flat(const screen_kit::shot_t& shot, std::uint32_t* colour = nullptr);

// A shot of one colour.
screen_kit::shot_t flat_shot(std::uint32_t width, std::uint32_t height, std::uint32_t colour);

// Reads a PNG file (RGB or RGBA) into a shot. False with the reason.
bool load_shot(const std::filesystem::path& path, screen_kit::shot_t& shot, std::string& error);

}  // namespace screen_testing
