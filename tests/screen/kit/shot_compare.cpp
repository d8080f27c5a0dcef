/*
 * Decides whether a rendered picture matches its golden one, and paints a difference picture when
 * too many pixels differ. load_shot turns an image file into ARGB pixels; compare_shot checks the
 * golden's flatness, then the sizes, and only then counts pixels. Its failures go through one
 * helper that also prints the message to standard error. The output path only supplies the name in
 * messages and the place for the difference picture; the shot itself is not written here.
 */
#include "screen/kit/shot_compare.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "platform/image.h"
#include "platform/png_writer.h"
#include "tools/screen_kit/trace_text.h"

namespace screen_testing {

namespace {

// The largest difference of the four channels.
int channel_distance(std::uint32_t a, std::uint32_t b) {
    // Alpha counts like the other channels. The largest difference is taken, not the sum:
    // 0xFF102030 against 0xFF122033 gives 3.
    int largest = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int d =
            std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
        largest = std::max(largest, d);
    }
    return largest;
}

// The whole word is shifted at once, and the mask removes the bits that slide in from the
// neighbouring channel: 0xFF80C040 becomes 0xFF203010.
std::uint32_t quarter(std::uint32_t argb) {
    return 0xFF000000u | (argb >> 2 & 0x003F3F3Fu);
}

// Works on a copy, so counts already gathered by the caller stay in the result.
compare_result_t fail(compare_result_t result, std::string message) {
    result.pass = false;
    result.message = std::move(message);
    std::cerr << result.message << "\n";
    return result;
}

}  // namespace

// An empty shot is not flat, and colour is written only when the answer is true.
bool is_flat(const screen_kit::shot_t& shot, std::uint32_t* colour) {
    if (shot.argb.empty())
        return false;
    const std::uint32_t first = shot.argb.front();
    for (const std::uint32_t p : shot.argb) {
        if (p != first)
            return false;
    }
    if (colour)
        *colour = first;
    return true;
}

screen_kit::shot_t flat_shot(std::uint32_t width, std::uint32_t height, std::uint32_t colour) {
    // Widened before multiplying, so the product is not cut to 32 bits.
    return screen_kit::shot_t{width, height,
                              std::vector<std::uint32_t>(std::size_t{width} * height, colour)};
}

compare_result_t compare_shot(const screen_kit::shot_t& shot, const screen_kit::shot_t& golden,
                              const std::filesystem::path& output,
                              const compare_options_t& options) {
    compare_result_t result;
    const std::string name = output.filename().string();
    std::uint32_t colour = 0;
    const bool flat = is_flat(golden, &colour);
    // A blank rendering would match a blank golden, so a flat one passes only when the test
    // declares it.
    if (flat && !options.flat_golden) {
        return fail(result, "shot " + name + ": the golden is one flat colour " +
                                screen_kit::colour_text(colour) +
                                "; a test that means it declares it flat");
    }
    if (!flat && options.flat_golden)
        return fail(result, "shot " + name + ": the golden is declared flat but is not");
    // Comparing the pixel counts as well keeps golden.argb[i] in range below.
    if (shot.width != golden.width || shot.height != golden.height ||
        shot.argb.size() != golden.argb.size()) {
        return fail(result, "shot " + name + ": " + std::to_string(shot.width) + "x" +
                                std::to_string(shot.height) + " against a golden of " +
                                std::to_string(golden.width) + "x" + std::to_string(golden.height));
    }
    const std::uint64_t total = shot.argb.size();
    // Multiplied before dividing, and rounded down: 921600 pixels at 100 millionths allow 92.
    result.allowed = total * options.share_millionths / 1000000;
    std::vector<std::uint32_t> diff(shot.argb.size());
    for (std::size_t i = 0; i < shot.argb.size(); ++i) {
        const int d = channel_distance(shot.argb[i], golden.argb[i]);
        if (d > options.tolerance) {
            ++result.over;
            diff[i] = 0xFFFF0000u;
        } else {
            // Red is over the tolerance, yellow a tolerated difference, and equal pixels show the
            // golden darkened.
            diff[i] = d > 0 ? 0xFFFFFF00u : quarter(golden.argb[i]);
        }
    }
    if (result.over <= result.allowed) {
        result.pass = true;
        return result;
    }
    // "scene.png" becomes "scene.diff.png" in the same folder.
    std::filesystem::path diff_path = output;
    diff_path.replace_extension();
    diff_path += ".diff.png";
    std::string why;
    std::string written = "diff in " + diff_path.string();
    // The path is recorded only if the file was written; the comparison fails either way.
    if (platform::write_png(diff_path, shot.width, shot.height, diff, false, &why))
        result.diff = diff_path;
    else
        written = "no diff written: " + why;
    return fail(result, "shot " + name + ": " + std::to_string(result.over) + " pixels of " +
                            std::to_string(total) + " differ by more than " +
                            std::to_string(options.tolerance) + " (at most " +
                            std::to_string(result.allowed) + " may); " + written);
}

bool load_shot(const std::filesystem::path& path, screen_kit::shot_t& shot, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read \"" + path.string() + "\"";
        return false;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    platform::image image;
    if (!platform::decode_image(bytes, &image, &error)) {
        error = path.string() + ": " + error;
        return false;
    }
    shot.width = image.width;
    shot.height = image.height;
    shot.argb.assign(image.argb.begin(), image.argb.end());
    return true;
}

}  // namespace screen_testing
