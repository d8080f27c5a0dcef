/*
 * Converts an enemy's changeable state to and from its saved bytes and tracks which of the two is
 * current. An image is parsed at most once per load, on the first get(), and written again only
 * when saved_image() finds it stale. The reader finds elements by their index in element_t while
 * the writer simply emits them in sequence, so the order of the writer's calls must match that
 * enum.
 */
#include "battle/rules/unit/kinds/enemy_state.h"

#include "gamedata/sections/lazy_section.h"
#include "gamedata/sections/section_values.h"
#include "gamedata/sections/status_record.h"
#include "gamedata/state/item_list.h"
#include "tlib/info_tables.h"
#include "tlib/tdl_writer.h"

namespace tavrin::battle::unit {

namespace {

enum element_t : std::size_t {
    groups_at,
    level_at,
    best_level_at,
    hp_at,
    legacy_item_at,
    transform_at,
    carried_at,
    spawn_level_at,
    money_at,
    // The older form ends after transform.
    legacy_length = transform_at + 1,
};

// The carried items of element 6.
void read_carried(std::deque<data::item_t>& carried, const tdl::node_t& node) {
    const tdl::array_t* items = node.array();
    if (items == nullptr) {
        return;  // null or missing: none
    }
    // A leading text marks the list form: ["", a, b] yields a and b in that order, and entries
    // that are not arrays are skipped. Without the text the array itself is the single item.
    if (!items->empty() && items->front().is_text()) {
        for (std::size_t i = 1; i < items->size(); ++i) {
            if ((*items)[i].is_array()) {
                carried.push_back(data::read_item_entry((*items)[i]));
            }
        }
        return;
    }
    carried.push_back(data::read_item_entry(node));
}

void write_carried(const std::deque<data::item_t>& carried, tdl::writer_t& writer) {
    if (carried.empty()) {
        // The null holds the element's place, so spawn_level stays at index 7.
        writer.put_null();
        return;
    }
    if (carried.size() == 1) {
        auto item = writer.begin_array();
        data::write_item_entry(carried.front(), writer);
        return;
    }
    auto list = writer.begin_array();
    writer.put_string("");
    for (const data::item_t& entry : carried) {
        auto item = writer.begin_array();
        data::write_item_entry(entry, writer);
    }
}

void read_root(enemy_state_t& state, const tdl::node_t& root) {
    data::read_conditions(state.groups, data::element(root, groups_at), 0);
    data::assign_if(state.levels.level, data::read_int(data::element(root, level_at)));
    data::assign_if(state.levels.best_level, data::read_int(data::element(root, best_level_at)));
    data::assign_if(state.hp, data::read_double(data::element(root, hp_at)));
    data::assign_if(state.transform, data::read_int(data::element(root, transform_at)));
    const tdl::array_t* elements = root.array();
    // transform_at is 5, so exactly six elements mean the older form. Its item is stored as a
    // record id, and an id with no record leaves the enemy carrying nothing.
    if (elements != nullptr && elements->size() == legacy_length) {
        const data::read_t<std::int32_t> legacy = data::read_int((*elements)[legacy_item_at]);
        const info::unitinf_t* record = legacy.ok ? info::find_unitinf(legacy.value) : nullptr;
        if (record != nullptr) {
            state.carried.emplace_back(record, 0);
        }
    } else {
        read_carried(state.carried, data::element(root, carried_at));
    }
    // Must follow the reading of the level, which serves as the default: level 12 without a
    // readable element 7 gives spawn level 12.
    state.spawn_level = state.levels.level;
    data::assign_if(state.spawn_level, data::read_int(data::element(root, spawn_level_at)));
    const data::read_t<std::int32_t> money = data::read_int(data::element(root, money_at));
    if (money.ok) {
        state.money = money.value;
        state.has_money = true;
    }
}

}  // namespace

enemy_state_t& enemy_state_block_t::get() {
    if (!loaded) {
        // The reader assigns just the elements it can read and appends to the carried items, so it
        // has to start from a fresh state.
        live = enemy_state_t{};
        if (image_valid) {
            read_enemy_image(live, image);
        }
        loaded = true;
    }
    return live;
}

enemy_state_t& enemy_state_block_t::change() {
    // Loading must come before the flag is cleared: get() ignores an image that is not valid and
    // would build the defaults instead.
    enemy_state_t& state = get();
    image_valid = false;
    return state;
}

const std::vector<std::uint8_t>& enemy_state_block_t::saved_image() {
    if (!image_valid) {
        image = write_enemy_image(get());
        image_valid = true;
    }
    return image;
}

void read_enemy_image(enemy_state_t& state, std::span<const std::uint8_t> image) {
    data::read_document(u"npc", image, data::root_kind_t::array,
                        [&state](const tdl::node_t& root) { read_root(state, root); });
}

std::vector<std::uint8_t> write_enemy_image(const enemy_state_t& state) {
    tdl::writer_t writer = tdl::writer_t::open_array();
    {
        auto groups = writer.begin_array();
        data::write_conditions(state.groups, writer);
    }
    writer.put_int(state.levels.level);
    writer.put_int(state.levels.best_level);
    writer.put_double(state.hp);
    // Fills the legacy item's slot. The full nine elements keep the reader from taking this for
    // the six-element form.
    writer.put_int(0);
    writer.put_int(state.transform);
    write_carried(state.carried, writer);
    writer.put_int(state.spawn_level);
    if (state.has_money) {
        writer.put_int(state.money);
    } else {
        // Null keeps unset money distinct from money set to 0.
        writer.put_null();
    }
    return writer.finish();
}

}  // namespace tavrin::battle::unit
