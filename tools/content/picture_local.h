#pragma once

// Shared by the picture drawing's files: the canvas the steps blend into and
// the reading of a step's values.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace content {

struct colour_t {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;  // 0..1, straight alpha
};

// Straight-alpha float pixels, rows from the top.
class canvas_t {
public:
    canvas_t(std::uint32_t width, std::uint32_t height);

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    void fill(const colour_t& c);
    // Blends `c` with `coverage` (0..1) over the pixel; outside: nothing.
    void blend(std::int64_t x, std::int64_t y, const colour_t& c, float coverage);
    // 0xAARRGGBB words, each channel rounded to 8 bits.
    std::vector<std::uint32_t> to_argb() const;

private:
    std::uint32_t width_;
    std::uint32_t height_;
    std::vector<colour_t> pixels_;
};

// A fault in a step's values: the message names the value.
struct step_error {
    std::string message;
};

// The number at `key` of `step` (`fallback` when absent); throws step_error
// when it is not a number or outside [low, high].
double number_at(const nlohmann::json& step, const char* key, double fallback, double low,
                 double high);
// The colour at `key` ("#RRGGBB" or "#AARRGGBB"), its alpha multiplied by
// the step's "alpha"; `fallback` (also multiplied) when absent.
colour_t colour_at(const nlohmann::json& step, const char* key, const colour_t& fallback);
// A list of `count` numbers at `key`; throws step_error when absent or bad.
std::vector<double> numbers_at(const nlohmann::json& step, const char* key, std::size_t count);

// Throws step_error unless every key of `step` is one of `keys`.
void check_keys(const nlohmann::json& step, std::initializer_list<const char*> keys);

// Draws a "text" step.
void draw_text_step(const nlohmann::json& step, canvas_t& canvas);

}  // namespace content
