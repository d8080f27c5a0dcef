/*
 * Turns a JSON description of a picture into 32-bit ARGB pixels. draw_picture checks the document
 * and its size, makes one float canvas and runs the steps over it in list order, so a later step
 * lies on top of an earlier one. draw_step picks the routine by the step's key; the shapes work
 * out a coverage per pixel and hand it to canvas_t::blend, which clips and composites. The value
 * readers throw step_error, which draw_picture turns into a message with the step's number. The
 * caller's picture is written only after the last step has succeeded.
 */
#include "tools/content/picture_draw.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/hex_digit.h"
#include "tools/content/picture_local.h"

namespace content {

namespace {

using nlohmann::json;

// Coordinates stay within this distance of the picture.
constexpr double kMaxCoordinate = 65536.0;
// Polygon edges are sampled 4 x 4 times per pixel.
constexpr int kPolygonSamples = 4;

float clamp01(double v) {
    return static_cast<float>(std::clamp(v, 0.0, 1.0));
}

std::int64_t floor_to_int(double v) {
    return static_cast<std::int64_t>(std::floor(v));
}
std::int64_t ceil_to_int(double v) {
    return static_cast<std::int64_t>(std::ceil(v));
}

colour_t mix(const colour_t& a, const colour_t& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// The signed distance from (px, py) to a rectangle of centre (cx, cy), half
// sides (hx, hy) and corner radius r: negative inside.
double rounded_distance(double px, double py, double cx, double cy, double hx, double hy,
                        double r) {
    // qx and qy tell how far the point lies past the rectangle shrunk by r on each side; taking r
    // off at the end rounds the corners. For centre (32, 16), half sides 30 and 14 and radius 6,
    // the point (2.5, 16) gives qx = 29.5 - 24 = 5.5 and qy = 0 - 8 = -8, so the distance is 5.5 -
    // 6 = -0.5, half a pixel inside the left edge.
    const double qx = std::abs(px - cx) - (hx - r);
    const double qy = std::abs(py - cy) - (hy - r);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - r;
}

void draw_rect(const json& step, canvas_t& canvas) {
    check_keys(step, {"rect", "color", "top", "bottom", "radius", "border", "alpha"});
    const std::vector<double> r = numbers_at(step, "rect", 4);
    if (r[2] < 0.0 || r[3] < 0.0)
        throw step_error{"\"rect\" has a negative size"};
    const bool gradient = step.contains("top") || step.contains("bottom");
    if (gradient && !(step.contains("top") && step.contains("bottom")))
        throw step_error{"a gradient needs both \"top\" and \"bottom\""};
    // The two sides are equal when a flat colour and a gradient are both given or both missing, so
    // one comparison refuses both cases.
    if (gradient == step.contains("color"))
        throw step_error{"a rectangle takes either \"color\" or \"top\" and \"bottom\""};
    const colour_t top = colour_at(step, gradient ? "top" : "color", {});
    const colour_t bottom = gradient ? colour_at(step, "bottom", {}) : top;
    const double hx = r[2] / 2.0, hy = r[3] / 2.0;
    // The radius is cut to the shorter half side, as a larger one would make hx - r or hy - r
    // negative. A 60 x 28 rectangle with radius 50 is drawn with radius 14.
    const double radius =
        std::min(number_at(step, "radius", 0.0, 0.0, kMaxCoordinate), std::min(hx, hy));
    const double border = number_at(step, "border", 0.0, 0.0, kMaxCoordinate);
    const double cx = r[0] + hx, cy = r[1] + hy;
    const std::int64_t x0 = std::max<std::int64_t>(0, floor_to_int(r[0]));
    const std::int64_t y0 = std::max<std::int64_t>(0, floor_to_int(r[1]));
    const std::int64_t x1 = std::min<std::int64_t>(canvas.width(), ceil_to_int(r[0] + r[2]));
    const std::int64_t y1 = std::min<std::int64_t>(canvas.height(), ceil_to_int(r[1] + r[3]));
    for (std::int64_t y = y0; y < y1; ++y) {
        const double py = static_cast<double>(y) + 0.5;
        // The colour is taken at the row's centre: over 32 rows from 0 the first is mixed at 0.5 /
        // 32 = 0.016 and the last at 0.984. The height test avoids a division by zero.
        const colour_t c = r[3] > 0.0 ? mix(top, bottom, clamp01((py - r[1]) / r[3])) : top;
        for (std::int64_t x = x0; x < x1; ++x) {
            const double px = static_cast<double>(x) + 0.5;
            const double d = rounded_distance(px, py, cx, cy, hx, hy, radius);
            // The distance at the pixel's centre stands for the covered share. A left edge at 2.25
            // lies 0.25 before the centre of pixel 2, so d = -0.25 and the coverage is 0.75, the
            // part of the pixel right of the edge.
            float coverage = clamp01(0.5 - d);
            // Taking off the coverage of the same shape moved inwards by `border` leaves the
            // outline. With a border of 1, a pixel at d = -0.5 keeps 1 - 0 = 1 and the next one
            // in, at d = -1.5, gets 1 - 1 = 0.
            if (border > 0.0)
                coverage -= clamp01(0.5 - (d + border));
            canvas.blend(x, y, c, coverage);
        }
    }
}

// Counts the edges crossed by a ray from the point to the right; an odd count means inside. In the
// triangle (20, 8), (44, 8), (32, 24) the row y = 16 meets edges at x = 26 and x = 38, so from x =
// 32 only the second is crossed.
bool inside_polygon(const std::vector<std::pair<double, double>>& corners, double x, double y) {
    bool inside = false;
    for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
        const auto [xi, yi] = corners[i];
        const auto [xj, yj] = corners[j];
        // One end must lie beyond y and the other not. This skips horizontal edges, so yj - yi is
        // not 0 in the division, and a corner where the outline passes on through the row counts
        // once.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

void draw_polygon(const json& step, canvas_t& canvas) {
    check_keys(step, {"polygon", "color", "alpha"});
    const json& list = step.at("polygon");
    if (!list.is_array() || list.size() < 3)
        throw step_error{"\"polygon\" needs a list of at least three [x, y] corners"};
    std::vector<std::pair<double, double>> corners;
    double left = kMaxCoordinate, top = kMaxCoordinate, right = -kMaxCoordinate,
           bottom = -kMaxCoordinate;
    for (const json& corner : list) {
        // The corner is wrapped in a small object because numbers_at reads by key; its message
        // then names "corner".
        const std::vector<double> p = numbers_at(json{{"corner", corner}}, "corner", 2);
        corners.emplace_back(p[0], p[1]);
        left = std::min(left, p[0]);
        right = std::max(right, p[0]);
        top = std::min(top, p[1]);
        bottom = std::max(bottom, p[1]);
    }
    const colour_t c = colour_at(step, "color", {});
    const std::int64_t x0 = std::max<std::int64_t>(0, floor_to_int(left));
    const std::int64_t y0 = std::max<std::int64_t>(0, floor_to_int(top));
    const std::int64_t x1 = std::min<std::int64_t>(canvas.width(), ceil_to_int(right));
    const std::int64_t y1 = std::min<std::int64_t>(canvas.height(), ceil_to_int(bottom));
    constexpr double kStep = 1.0 / kPolygonSamples;
    for (std::int64_t y = y0; y < y1; ++y) {
        for (std::int64_t x = x0; x < x1; ++x) {
            int hits = 0;
            for (int sy = 0; sy < kPolygonSamples; ++sy) {
                for (int sx = 0; sx < kPolygonSamples; ++sx) {
                    // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel in both
                    // directions. Each one inside adds 1, so 8 hits of 16 give a coverage of 0.5.
                    hits += inside_polygon(corners, static_cast<double>(x) + (sx + 0.5) * kStep,
                                           static_cast<double>(y) + (sy + 0.5) * kStep);
                }
            }
            canvas.blend(x, y, c, static_cast<float>(hits) / (kPolygonSamples * kPolygonSamples));
        }
    }
}

// The soft radial fall-off: coverage 1 where the elliptical distance d
// (1 on the ellipse of radii rx, ry) equals the peak, falling linearly to 0
// at `width` from it, raised to `power`.
void draw_radial(const json& step, canvas_t& canvas) {
    check_keys(step, {"radial", "color", "peak", "width", "power", "alpha"});
    const std::vector<double> r = numbers_at(step, "radial", 4);
    if (!(r[2] > 0.0) || !(r[3] > 0.0))
        throw step_error{"\"radial\" needs radii above 0"};
    const colour_t c = colour_at(step, "color", {1.0f, 1.0f, 1.0f, 1.0f});
    const double peak = number_at(step, "peak", 0.0, 0.0, 1.0);
    // The fall-off divides by the width, and 1 - peak would be 0 for a peak of 1, so 1 is used
    // there. number_at does not test a fallback against the range, while a given width is at least
    // 0.001.
    const double width = number_at(step, "width", peak < 1.0 ? 1.0 - peak : 1.0, 0.001, 1.0);
    const double power = number_at(step, "power", 1.0, 0.1, 16.0);
    const double reach = std::min(peak + width, 1.0 + width);
    const std::int64_t x0 = std::max<std::int64_t>(0, floor_to_int(r[0] - r[2] * reach));
    const std::int64_t y0 = std::max<std::int64_t>(0, floor_to_int(r[1] - r[3] * reach));
    const std::int64_t x1 =
        std::min<std::int64_t>(canvas.width(), ceil_to_int(r[0] + r[2] * reach));
    const std::int64_t y1 =
        std::min<std::int64_t>(canvas.height(), ceil_to_int(r[1] + r[3] * reach));
    for (std::int64_t y = y0; y < y1; ++y) {
        const double dy = (static_cast<double>(y) + 0.5 - r[1]) / r[3];
        for (std::int64_t x = x0; x < x1; ++x) {
            const double dx = (static_cast<double>(x) + 0.5 - r[0]) / r[2];
            const double d = std::sqrt(dx * dx + dy * dy);
            // With peak 0.8 and width 0.2, a point at d = 0.9 gives f = 1 - 0.1 / 0.2 = 0.5, and a
            // power of 2 makes that 0.25.
            const double f = 1.0 - std::abs(d - peak) / width;
            if (f > 0.0)
                canvas.blend(x, y, c, static_cast<float>(std::pow(f, power)));
        }
    }
}

void draw_step(const json& step, canvas_t& canvas) {
    if (!step.is_object())
        throw step_error{"a step is not an object"};
    // Text goes first because it may also hold "rect", which would otherwise make it count as a
    // rectangle. check_keys in draw_text_step refuses the keys of the other kinds.
    if (step.contains("text")) {
        draw_text_step(step, canvas);
        return;
    }
    const char* kinds[] = {"fill", "rect", "polygon", "radial"};
    const auto count = std::count_if(std::begin(kinds), std::end(kinds),
                                     [&](const char* k) { return step.contains(k); });
    if (count != 1)
        throw step_error{
            "a step needs exactly one of \"fill\", \"rect\", \"polygon\", \"radial\", "
            "\"text\""};
    if (step.contains("fill")) {
        check_keys(step, {"fill", "alpha"});
        canvas.fill(colour_at(step, "fill", {}));
    } else if (step.contains("rect")) {
        draw_rect(step, canvas);
    } else if (step.contains("radial")) {
        draw_radial(step, canvas);
    } else {
        draw_polygon(step, canvas);
    }
}

// A number as a reader would write it: 4096, 0.5.
std::string number_text(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

using platform::hex_digit;

}  // namespace

void check_keys(const json& step, std::initializer_list<const char*> keys) {
    for (const auto& item : step.items()) {
        const std::string& key = item.key();
        if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; }))
            throw step_error{"unknown key \"" + key + "\""};
    }
}

canvas_t::canvas_t(std::uint32_t width, std::uint32_t height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height) {}

void canvas_t::fill(const colour_t& c) {
    std::fill(pixels_.begin(), pixels_.end(), c);
}

void canvas_t::blend(std::int64_t x, std::int64_t y, const colour_t& c, float coverage) {
    // Text can be placed partly outside the canvas. The signs are tested before the casts below,
    // which would turn a negative coordinate into a huge index.
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0.0f)
        return;
    colour_t& d = pixels_[static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)];
    // The old pixel keeps the share the new one leaves free; colours are weighted by their alphas
    // and divided by the sum to become straight again. White at coverage 0.5 over black of alpha
    // 0.5 gives sa = 0.5, da = 0.25, a = 0.75 and a grey of 0.5 / 0.75 = 0.67.
    const float sa = c.a * std::min(coverage, 1.0f);
    const float da = d.a * (1.0f - sa);
    const float a = sa + da;
    if (a <= 0.0f) {
        d = {};
        return;
    }
    d = {(c.r * sa + d.r * da) / a, (c.g * sa + d.g * da) / a, (c.b * sa + d.b * da) / a, a};
}

std::vector<std::uint32_t> canvas_t::to_argb() const {
    const auto byte = [](float v) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    std::vector<std::uint32_t> out;
    out.reserve(pixels_.size());
    for (const colour_t& p : pixels_)
        out.push_back(byte(p.a) << 24 | byte(p.r) << 16 | byte(p.g) << 8 | byte(p.b));
    return out;
}

double number_at(const json& step, const char* key, double fallback, double low, double high) {
    if (!step.contains(key))
        return fallback;
    const json& v = step.at(key);
    // The type is tested before get<double>, which on a string would throw the JSON library's own
    // exception, and draw_picture catches only step_error.
    if (!v.is_number() || !(v.get<double>() >= low && v.get<double>() <= high)) {
        throw step_error{"\"" + std::string(key) + "\" is not a number from " + number_text(low) +
                         " to " + number_text(high)};
    }
    return v.get<double>();
}

colour_t colour_at(const json& step, const char* key, const colour_t& fallback) {
    // The step's "alpha" is applied here, even to a fallback, so the drawing routines must not
    // multiply by it again.
    const float alpha = static_cast<float>(number_at(step, "alpha", 1.0, 0.0, 1.0));
    colour_t c = fallback;
    if (step.contains(key)) {
        const json& v = step.at(key);
        const std::string text = v.is_string() ? v.get<std::string>() : std::string();
        const bool shaped =
            (text.size() == 7 || text.size() == 9) && text[0] == '#' &&
            std::all_of(text.begin() + 1, text.end(), [](char ch) { return hex_digit(ch) >= 0; });
        if (!shaped)
            throw step_error{"\"" + std::string(key) + "\" is not a colour \"#RRGGBB\" or " +
                             "\"#AARRGGBB\""};
        const auto channel = [&](std::size_t at) {
            return static_cast<float>(hex_digit(text[at]) * 16 + hex_digit(text[at + 1])) / 255.0f;
        };
        // Nine characters put alpha first: in "#C0303848" red starts at 3 and alpha at 1, so a is
        // 192 / 255 = 0.75, or 0.38 with a step alpha of 0.5.
        const std::size_t rgb = text.size() == 9 ? 3 : 1;
        c = {channel(rgb), channel(rgb + 2), channel(rgb + 4), text.size() == 9 ? channel(1) : 1};
    }
    c.a *= alpha;
    return c;
}

std::vector<double> numbers_at(const json& step, const char* key, std::size_t count) {
    const json* v = step.contains(key) ? &step.at(key) : nullptr;
    const bool ok = v && v->is_array() && v->size() == count &&
                    std::all_of(v->begin(), v->end(), [](const json& n) {
                        return n.is_number() && std::abs(n.get<double>()) <= kMaxCoordinate;
                    });
    if (!ok) {
        throw step_error{"\"" + std::string(key) + "\" is not a list of " + std::to_string(count) +
                         " numbers (each within 65536)"};
    }
    std::vector<double> out;
    for (const json& n : *v)
        out.push_back(n.get<double>());
    return out;
}

bool draw_picture(std::string_view description, picture_t& picture, std::string& error) {
    const json doc = json::parse(description, nullptr, false, true);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "not a JSON object";
        return false;
    }
    for (const auto& [key, value] : doc.items()) {
        if (key != "size" && key != "draw") {
            error = "unknown key \"" + key + "\"";
            return false;
        }
    }
    const json* size = doc.contains("size") ? &doc.at("size") : nullptr;
    const auto side = [](const json& n) {
        return n.is_number_integer() && n.get<std::int64_t>() >= 1 &&
               n.get<std::int64_t>() <= kMaxPictureSide;
    };
    if (!size || !size->is_array() || size->size() != 2 || !side(size->at(0)) ||
        !side(size->at(1))) {
        error = "\"size\" is not [width, height] with sides from 1 to 4096";
        return false;
    }
    // A missing "draw" counts as an empty list, which yields a fully transparent picture.
    const json steps = doc.value("draw", json::array());
    if (!steps.is_array()) {
        error = "\"draw\" is not a list of steps";
        return false;
    }
    canvas_t canvas(size->at(0).get<std::uint32_t>(), size->at(1).get<std::uint32_t>());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        try {
            draw_step(steps[i], canvas);
        } catch (const step_error& e) {
            error = "step " + std::to_string(i + 1) + ": " + e.message;
            return false;
        }
    }
    picture.width = canvas.width();
    picture.height = canvas.height();
    picture.argb = canvas.to_argb();
    return true;
}

}  // namespace content
