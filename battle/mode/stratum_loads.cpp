// The system's layout loads: the floor holder's layout modes, the open
// arena and the field load that both end with, and the floor load that
// chooses between them.

#include "battle/mode/stratum_loads.h"

#include <memory>
#include <optional>
#include <string>

#include "battle/rules/floor/floor_loading.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/stratum_desc.h"
#include "battle/state/stage_request.h"
#include "battle/state/system.h"
#include "core/scene.h"
#include "field/floor/floor.h"
#include "field/floor/layout_tables.h"
#include "field/render/radar_map.h"
#include "gamedata/tables/floor_records.h"

namespace tavrin::battle {
namespace {

stratum::floor_t& floor_holder(system_t& system) {
    if (system.floor == nullptr) {
        // The floor's radar is painted on the device by its radar map.
        system.floor = std::make_shared<stratum::floor_t>(std::make_unique<field::radar_map_t>());
    }
    return *system.floor;
}

void set_layout_size(system_t& system, std::int32_t width, std::int32_t height) {
    if (system.floor_state != nullptr) {
        system.floor_state->width = width;
        system.floor_state->height = height;
    }
}

}  // namespace

bool load_stratum(system_t& system, bool restore) {
    const std::optional<floor_layout_t> layout = prepare_stratum(system);
    if (!layout.has_value()) {
        return false;
    }
    if (layout->arena) {
        return system.load_arena(layout->x, layout->z, layout->name, layout->version, restore);
    }
    return system.load_raw_stratum(layout->mode, layout->layout_id, layout->name, layout->version,
                                   restore);
}

bool system_t::load_raw_stratum(std::int32_t mode, std::int32_t layout_id, const std::string& name,
                                std::int32_t ver, bool restore) {
    // 1, 2.
    set_layout_size(*this, 0, 0);
    stratum_desc = std::make_unique<stratum_desc_t>(stratum_desc_t{
        .type = stratum_desc_t::by_rank, .version = ver, .rank = layout_id, .name = name});
    // 3.
    stratum::layout_size_t size;
    if (!floor_holder(*this).load_layout(state().seeds, &draw_container(), &advancers(), mode,
                                         static_cast<std::uint32_t>(layout_id), &size)) {
        return false;
    }
    // 4.
    set_layout_size(*this, size.width, size.height);
    return load_floor_field(name, ver, restore);
}

bool system_t::load_arena(std::int32_t x, std::int32_t z, const std::string& name, std::int32_t ver,
                          bool restore) {
    // 1, 2.
    set_layout_size(*this, x, z);
    stratum_desc =
        std::make_unique<stratum_desc_t>(stratum_desc_t{.type = stratum_desc_t::by_size,
                                                        .version = ver,
                                                        .x = static_cast<std::int16_t>(x),
                                                        .z = static_cast<std::int16_t>(z),
                                                        .name = name});
    // 3.
    const bool built = floor_holder(*this).build(
        state().seeds, &draw_container(), &advancers(),
        [x, z](ROGUE::CRogueMap& map) { stratum::make_open_room(map, x, z); });
    // 4.
    return built && load_floor_field(name, ver, restore);
}

bool system_t::load_floor_field(const std::string& name, std::int32_t ver, bool restore) {
    // 1. The field-work callback: the stage loader fills the field.
    const auto loader = [this, name, ver,
                         restore](const core::has_3d_t::implement_t::load_t& work) -> bool {
        if (hooks() == nullptr || !hooks()->load_stage) {
            return false;
        }
        return hooks()->load_stage(*this, stage_request_t{work, state().seeds, ver, name, restore});
    };
    // 2. A failed stage leaves the field as the loader left it; the battle
    // goes on without the missing models (the loader has logged them).
    implement().load_field(loader);
    // 3.
    const stratum::implement_t* built = floor != nullptr ? floor->implementation() : nullptr;
    draw_mode = built != nullptr && (built->field_row().u8_at(40) & 0x01u) != 0 ? 5 : 1;
    // 4. The field load has already brought the scene's models up to date.
    return true;
}

}  // namespace tavrin::battle
