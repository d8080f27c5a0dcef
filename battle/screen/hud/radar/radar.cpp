// The radar's marker table, its settings, its advance and the large mode's
// size.

#include "battle/screen/hud/radar/radar.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "device/texture/file_texture.h"
#include "gamedata/tables/config.h"

namespace tavrin::Interface {
namespace {

// These cell numbers select the config values that become the radar's settings, which the
// constructor copies and large_radar_size uses to fit the large mode. The constant table gives
// each marker kind its look, and advance moves the radar's clocks and the ages of its pings.
constexpr std::int32_t kSmallSizeCell = 73;
constexpr std::int32_t kLargeRatioCell = 74;
constexpr std::int32_t kLargeCapCell = 75;

}  // namespace

// The four shapes split the unit square into quarters, each listing its corners in the same order:
// x changes first, then y.
const radar_t::shape_t radar_t::kRing = {{{0.0f, 0.0f}, {0.5f, 0.0f}, {0.0f, 0.5f}, {0.5f, 0.5f}}};
const radar_t::shape_t radar_t::kShapeA = {
    {{0.5f, 0.0f}, {1.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 0.5f}}};
const radar_t::shape_t radar_t::kShapeB = {
    {{0.0f, 0.5f}, {0.5f, 0.5f}, {0.0f, 1.0f}, {0.5f, 1.0f}}};
const radar_t::shape_t radar_t::kShapeC = {
    {{0.5f, 0.5f}, {1.0f, 0.5f}, {0.5f, 1.0f}, {1.0f, 1.0f}}};

// A row's position is its kind, so rows must not be reordered. Too few rows would still compile
// and leave zeroed ones at the end. Row 0 has no shape, so its pointer must be tested before use.
const std::array<radar_t::mark_t, kRadarKinds> radar_t::kMarks = {{
    {0x00000000u, 0.0f, 0, nullptr, false},
    {0xFF00FF00u, 1.25f, 4, &kShapeA, false},
    {0xFFFFC000u, 0.75f, 0, &kShapeB, false},
    {0xFF00FF00u, 0.75f, 0, &kShapeB, false},
    {0xFF00FF00u, 0.75f, 0, &kShapeC, false},
    {0x60FF8000u, 0.75f, 0, &kShapeA, false},
    {0xFFFF8000u, 0.75f, 0, &kShapeA, false},
    {0xFFFF0000u, 0.75f, 0, &kShapeA, false},
    {0xFFFF0000u, 0.75f, kUnlimitedPings, &kShapeA, false},
    {0xFFFF0000u, 0.75f, 0, &kShapeA, false},
    {0xFFFF0000u, 2.0f, 0, &kShapeA, false},
    {0xFFFF0000u, 3.0f, 0, &kShapeA, false},
    {0xFFFFFFFFu, 0.75f, 0, &kShapeA, false},
    {0xFFFFFFFFu, 1.25f, 4, &kShapeA, true},
}};

radar_settings_t read_radar_settings() {
    radar_settings_t settings;
    settings.small_size = static_cast<float>(config::get_double(kSmallSizeCell, 5.0));
    settings.large_cap = static_cast<float>(config::get_double(kLargeCapCell, 8.0));
    settings.large_ratio = static_cast<float>(config::get_double(kLargeRatioCell, 0.75));
    return settings;
}

// With cap 8 and ratio 0.75, an 80 by 80 floor gives 12 across and 6.75 down; the smallest, 6.75,
// rounds to 7. A width or height of zero or less skips the divisions and leaves the rounded cap.
float large_radar_size(std::int32_t width, std::int32_t height, const radar_settings_t& settings) {
    float size = settings.large_cap;
    if (width > 0 && height > 0) {
        const float across = 1280.0f / static_cast<float>(width) * settings.large_ratio;
        const float down = 720.0f / static_cast<float>(height) * settings.large_ratio;
        size = std::min({across, down, size});
    }
    // The rounding mode is the default one: to nearest, ties to even.
    return std::nearbyint(size);
}

radar_t::radar_t(std::unique_ptr<radar_source_t> source, std::int32_t priority,
                 const radar_settings_t& settings, radar_screen_source_t screen,
                 std::shared_ptr<graphic::file_texture_t> texture)
    : tavrin::draw::node_t(priority, 1.0f),
      tavrin::advancer::node_t(0),
      settings(settings),
      texture(std::move(texture)),
      source_(std::move(source)),
      screen_(screen) {}

radar_t::~radar_t() = default;

void radar_t::advance(const tavrin::advancer::state_t& step) {
    // A frozen radar or a stopped step holds the pulse, the pings and the clock together, so they
    // resume without a jump.
    if (frozen || !step.running)
        return;
    const double dt = step.step_time;
    pulse_phase += dt;
    for (ping_t& ping : pings)
        ping.age += dt;
    clock += dt;
}

}  // namespace tavrin::Interface
