// The implement's blob shadow and the locaters of its named points.

#include <algorithm>
#include <cfloat>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>

#include "puppet/common/locater.h"
#include "puppet/definitions.h"
#include "puppet/shadow.h"

namespace tavrin::puppet {

// Builds the puppet's blob shadow and the locaters for its named points. set_shadow makes a new
// shadow from the entry's shadow frames, and the other setters change it or copy its settings.
// Ground levels are lent by callers through shared handles, and prepare reads the highest one when
// it places the shadow.
std::unique_ptr<locater_t> implement_t::locater(const basic_string_t<char>& name) {
    if (name.empty() || holder == nullptr) {
        return {};
    }
    // The lock gives null when no shared pointer owns the puppet, for instance during its
    // construction, and then no locater can be made.
    const std::shared_ptr<const void> self = weak_from_this().lock();
    if (self == nullptr) {
        return {};
    }
    return holder->locater(self, name);
}

// The sign is tested before the unsigned comparison, where -1 would turn into a huge index.
std::unique_ptr<locater_t> implement_t::name_locater(std::int64_t index) {
    if (entry == nullptr || index < 0 || static_cast<std::uint64_t>(index) >= entry->names.size()) {
        return {};
    }
    return locater(entry->names[static_cast<std::size_t>(index)]);
}

void implement_t::set_shadow(float size, float opacity_percent, const float (&offset)[3]) {
    // Written as a negation so that a NaN size removes the shadow too.
    if (!(size > 0.0f) || scene == nullptr) {
        shadow.reset();
        return;
    }
    auto points = std::make_unique<shadow_t::frame_points_t>();
    if (entry != nullptr) {
        for (const std::uint32_t index : entry->shadow_frames) {
            if (index >= entry->names.size()) {
                continue;
            }
            if (std::unique_ptr<locater_t> point = locater(entry->names[index])) {
                points->locaters.push_back(std::move(point));
            }
        }
    }
    shadow =
        std::make_shared<shadow_t>(system, size, scene, offset, std::move(points), opacity_percent);
}

// Only the settings are copied: the points are found again on this puppet. A source without a
// shadow leaves this one's as it is.
void implement_t::copy_shadow(const implement_t& source) {
    if (source.shadow != nullptr) {
        set_shadow(source.shadow->size, source.shadow->opacity_percent, source.shadow->offset);
    }
}

void implement_t::set_shadow_offset(const float (&offset)[3]) {
    if (shadow == nullptr) {
        return;
    }
    std::copy(std::begin(offset), std::end(offset), shadow->offset);
    shadow->has_offset = shadow_t::offset_applies(offset);
    // Placed again at the next draw.
    shadow->last_position[0] = std::numeric_limits<float>::quiet_NaN();
}

// The level counts while the caller keeps the handle.
std::shared_ptr<float> implement_t::add_shadow_ground_level(float level) {
    auto handle = std::make_shared<float>(level);
    shadow_ground_levels.push_back(handle);
    return handle;
}

// Levels 0 and 12.5 give 12.5; with no live level the result is -FLT_MAX. Expired entries are
// erased on the way.
float implement_t::shadow_ground_level() {
    float level = -FLT_MAX;
    for (auto it = shadow_ground_levels.begin(); it != shadow_ground_levels.end();) {
        if (const std::shared_ptr<float> live = it->lock()) {
            level = std::max(level, *live);
            ++it;
        } else {
            it = shadow_ground_levels.erase(it);
        }
    }
    return level;
}

}  // namespace tavrin::puppet
