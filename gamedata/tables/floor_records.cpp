/*
 * Decodes fixed-offset fields of the floor and difficulty records, and rebalances floor placement
 * weights from the battle configuration. The weight pass edits the records it is given in place,
 * so later reads through floorinf_t::weight see the adjusted values. The difficulty accessors
 * instead build small structs by value from the record bytes, and the remaining functions map ids,
 * types and flag bits to columns or debug words.
 */
#include "gamedata/tables/floor_records.h"

#include "gamedata/tables/config.h"
#include "platform/format.h"

namespace tavrin::info {

stage_column_t stage_column_of(std::int32_t stage_id) noexcept {
    switch (static_cast<std::uint32_t>(stage_id)) {
        case 0x25100008u:
            return stage_column_t::stage_08;
        case 0x25100009u:
            return stage_column_t::stage_09;
        case 0x2510000Au:
            return stage_column_t::stage_0a;
        default:
            return stage_column_t::normal;
    }
}

void floorinf_t::modify_t::operator()(floorinf_t* first, floorinf_t* last) const {
    constexpr std::int32_t weight_cell = 98;
    constexpr std::int32_t first_cap_cell = 99;
    constexpr std::int32_t second_cap_cell = 100;
    config::table_t& configuration = config::btConfig();
    const config::cell_t* k_cell = configuration.cell(weight_cell);
    if (k_cell == nullptr) {
        return;
    }
    const std::int32_t k = k_cell->as_int(0);
    if (k < 1 || k > static_cast<std::int32_t>(weight_count)) {
        return;
    }
    const config::cell_t* a_cell = configuration.cell(first_cap_cell);
    const config::cell_t* b_cell = configuration.cell(second_cap_cell);
    const float cap_a = a_cell != nullptr ? a_cell->as_float(1.0f) : 1.0f;
    const float cap_b = b_cell != nullptr ? b_cell->as_float(1.0f) : 1.0f;
    // The configured k counts from 1 while weight() counts from 0, so k = 16 selects index 15.
    const std::size_t capped = static_cast<std::size_t>(k - 1);
    for (floorinf_t* floor = first; floor != last; ++floor) {
        const std::uint8_t flags = floor->weight_flags();
        if ((flags & 3u) == 0) {
            continue;
        }
        // Bit 1 wins when both bits are set.
        const float cap = (flags & 2u) != 0 ? cap_b : cap_a;
        const float w = floor->weight(capped);
        if (!(w > cap)) {
            continue;
        }
        std::size_t positive = 0;
        for (std::size_t i = 0; i < weight_count; ++i) {
            if (floor->weight(i) > 0.0f) {
                ++positive;
            }
        }
        // With a single positive weight there is nobody to take the excess, and the division below
        // would be by zero.
        if (positive <= 1) {
            continue;
        }
        // Weights 8, 3 and 1 with k = 1 and cap 2 give an excess of 6 and a share of 3, so they
        // become 2, 6 and 4 and the sum stays 12. The receiving weights are not capped themselves.
        const float share = (w - cap) / static_cast<float>(positive - 1);
        floor->set_weight(capped, cap);
        for (std::size_t i = 0; i < weight_count; ++i) {
            if (i != capped && floor->weight(i) > 0.0f) {
                floor->set_weight(i, floor->weight(i) + share);
            }
        }
    }
}

std::u16string floor_type_name(std::uint8_t type) {
    static constexpr std::u16string_view names[] = {u"normal", u"monster", u"rest",
                                                    u"boss",   u"event",   u"rescue"};
    // The array position is the type value, so the words must stay in the order of
    // floorinf_t::type_t; type 6 gives "(6)".
    if (type < std::size(names)) {
        return std::u16string(names[type]);
    }
    return platform::format(u"(%u)", static_cast<unsigned>(type));
}

std::vector<std::u16string_view> floor_flag_names(std::uint8_t flags) {
    struct flag_name_t {
        std::uint8_t bit;
        std::u16string_view name;
    };
    // Display order, not bit order: flags 0x05 give "no_rest", then "last".
    static constexpr flag_name_t order[] = {{floorinf_t::no_rest, u"no_rest"},
                                            {floorinf_t::pre_rest, u"pre_rest"},
                                            {floorinf_t::pre_boss, u"pre_boss"},
                                            {floorinf_t::last, u"last"},
                                            {floorinf_t::all_last, u"all_last"}};
    std::vector<std::u16string_view> names;
    for (const flag_name_t& flag : order) {
        if ((flags & flag.bit) != 0) {
            names.push_back(flag.name);
        }
    }
    return names;
}

item_floor_entry_t difficultyinf_t::item_floor_entry(std::size_t i) const noexcept {
    // Each entry is a 16-bit bound followed by four signed bytes, so entry 5 fills bytes 106 to
    // 111, right before the trap offsets. The index is not checked.
    const std::size_t at = 76 + 6 * i;
    item_floor_entry_t entry;
    entry.bound = i16_at(at);
    for (std::size_t c = 0; c < stage_column_count; ++c) {
        entry.offsets[c] = i8_at(at + 2 + c);
    }
    return entry;
}

bound_table_t difficultyinf_t::bound_table(std::size_t offset) const noexcept {
    bound_table_t table;
    for (std::size_t i = 0; i < bound_table_size; ++i) {
        // Six pairs of 4 bytes take 24 bytes, so table A at 28 ends where table B at 52 begins.
        table[i] = {i16_at(offset + 4 * i), i16_at(offset + 4 * i + 2)};
    }
    return table;
}

const difficultyinf_t& default_difficultyinf() {
    // Built once on the first call, so the returned reference stays valid until program exit.
    static const difficultyinf_t record = [] {
        difficultyinf_t r{};
        for (std::size_t i = 0; i < 4; ++i) {
            r.set_f32_at(12 + 4 * i, 1.0f);
        }
        r.set_f32_at(188, 1.0f);
        return r;
    }();
    return record;
}

}  // namespace tavrin::info
