#pragma once

// The frame metrics file "mainFrame" (data kind: "data\mainFrame.dat",
// language folder first): exactly 64 bytes, sixteen little-endian signed
// 32-bit integers, no header. The frame menus and the menu skins both take
// their default frame sizes, insets and scroll-part offsets from it.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace menu2 {

inline constexpr std::size_t kMainFrameSize = 64;

struct SMainFrame {
    // 0 side-edge / corner width, 1 edge / corner height, 2-5 insets left,
    // top, right, bottom, 6-7 scroll-thumb (bar) offsets, 8-9 up arrow, 10-11
    // down arrow, 12-13 left arrow, 14-15 right arrow; 0 = derive from the
    // textures.
    std::array<std::int32_t, 16> values{};
};

// The record of `bytes`: the sixteen values when there are exactly 64
// bytes; otherwise zeros and the line "error: mainFrame size error. %d !=
// %d" (64, the size).
SMainFrame ParseMainFrame(std::span<const std::uint8_t> bytes);
// The 64 bytes of `frame` (fixtures and seeds).
std::vector<std::uint8_t> WriteMainFrame(const SMainFrame& frame);
// Reads the file now: zeros, silently, when it is missing.
SMainFrame LoadMainFrame();
// The process-wide record, read on the first call (thread-safe) and kept
// until exit.
const SMainFrame& GetMainFrame();
// Tests that change the program folder: the next GetMainFrame reads the file
// again (references to the old record are no longer valid).
void ForgetMainFrameForTesting();

}  // namespace menu2
