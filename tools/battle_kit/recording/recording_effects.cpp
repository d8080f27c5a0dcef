/*
 * Answers effect requests with recorded nodes that carry text and no work of their own. Arguments
 * are written out as they arrive, except in play_singly, which first gathers its strided input
 * into plain lists. The two questions leave no line in the record: a unit's volume is always
 * refused, and an effect's timing comes from the table in the shared recorder, which has to hold
 * an id before effect_timing is asked about it for the answer to be other than the default.
 */
#include "tools/battle_kit/recording/recording_effects.h"

#include <cstring>
#include "tools/battle_kit/recording/call_text.h"

namespace battle_kit {

// Strides are in bytes, not elements, so keys and rects can be members inside larger records. With
// a key_stride of 24, the key for i = 2 is read at byte 48. The volume callback is not called.
node_ptr recording_effects_t::play_singly(std::int32_t id, const grid_rect_t& source,
                                          std::size_t count, const unit_t* keys,
                                          std::size_t key_stride, const grid_rect_t* rects,
                                          std::size_t rect_stride, const volume_of_t&) {
    // These lists only feed the text; moment is called without a unit list. A count of 0 leaves
    // both empty and still records the call.
    std::vector<unit_t> units;
    std::vector<grid_rect_t> targets;
    for (std::size_t i = 0; i < count; ++i) {
        unit_t key = 0;
        // Without keys each entry stays 0. Copying bytes means the stride need not keep unit_t's
        // alignment.
        if (keys != nullptr)
            std::memcpy(&key, reinterpret_cast<const unsigned char*>(keys) + i * key_stride,
                        sizeof key);
        grid_rect_t rect;
        if (rects != nullptr)
            std::memcpy(&rect, reinterpret_cast<const unsigned char*>(rects) + i * rect_stride,
                        sizeof rect);
        units.push_back(key);
        targets.push_back(rect);
    }
    return moment(call_text("play_singly", id, source, units, targets));
}

// The caller's volume is left as it was, so only the false result carries meaning.
bool recording_effects_t::query_unit_volume(rs_volume_t&, unit_t) {
    return false;
}

node_ptr recording_effects_t::singly_at_point(std::int32_t id, float x, float y) {
    return moment(call_text("singly_at_point", id, x, y));
}

node_ptr recording_effects_t::singly_on_actor(std::int32_t id, unit_t unit) {
    return moment(call_text("singly_on_actor", id, unit));
}

effect_moments_t recording_effects_t::effect_timing(std::int32_t id, const grid_rect_t&,
                                                    floor_point_t) {
    // Looked up by id alone; the source and target play no part. Using find keeps an unknown id
    // from adding an entry to the table.
    const auto found = recorder_.effect_moments.find(id);
    if (found == recorder_.effect_moments.end())
        return {};
    const std::array<double, 4>& m = found->second;
    // The four values are handed over by position, so the table must list them in the order
    // effect_moments_t takes them.
    return {m[0], m[1], m[2], m[3]};
}

// The adjust callback goes into the text only and is not called here, so no position is changed by
// it.
node_ptr recording_effects_t::play_effect(std::int32_t id, const effect_source_t& source,
                                          std::int32_t direction,
                                          std::vector<floor_point_t> main_points,
                                          std::vector<floor_point_t> secondary_points,
                                          std::vector<grid_cell_t> cells,
                                          std::function<void(D3DXVECTOR3&)> adjust) {
    return moment(call_text("play_effect", id, source, direction, main_points, secondary_points,
                            cells, adjust));
}

node_ptr recording_effects_t::spawn704(D3DXVECTOR3 position) {
    return moment(call_text("spawn704", position));
}

node_ptr recording_effects_t::spawn705(D3DXVECTOR3 position, bool sound) {
    return moment(call_text("spawn705", position, sound));
}

node_ptr recording_effects_t::signed_spawn(D3DXVECTOR3 position, double value, bool zero) {
    return moment(call_text("signed_spawn", position, value, zero));
}

}  // namespace battle_kit
