#pragma once

// Shots: pictures of the screen read back from the drawing device after a
// frame, as the screen verbs write them and the screen tests compare them.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace screen_kit {

// The screen size of every shot.
inline constexpr std::uint32_t kShotWidth = 1280;
inline constexpr std::uint32_t kShotHeight = 720;

// Pixels as 0xAARRGGBB words, rows from the top.
struct shot_t {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> argb;

    std::uint32_t at(std::uint32_t x, std::uint32_t y) const {
        return argb[std::size_t{y} * width + x];
    }
};

// Opens the drawing device (the device owner with its device) headless,
// unless the caller chose a video driver, with a `width` x `height` back
// buffer, A8R8G8B8 when `alpha`, else X8R8G8B8, and a D24S8 depth buffer
// when `depth`. False without a device.
bool open_drawing_device(std::uint32_t width, std::uint32_t height, bool alpha, bool depth);

// The back buffer of the open device as it stands after the frame's
// EndScene, every pixel opaque (a shot has no alpha). False, with the
// reason, without a device or when it cannot be read.
bool read_shot(shot_t& shot, std::string& error);

// Writes the shot as an RGB PNG. False with the reason.
bool write_shot(const std::filesystem::path& path, const shot_t& shot, std::string& error);

}  // namespace screen_kit
