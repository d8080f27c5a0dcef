/*
 * Resets, loads and saves the item lists, and works out the storage limit from script values. Each
 * codec bundles a reset, a reader and a writer for one kind of list; the readers and writers share
 * one entry format, so read_item_entry and write_item_entry must change together. The storage
 * settings are asked of the script on first need and kept in the saved state, where both a storage
 * reset and apply_storage_upgrades take them from.
 */
#include "gamedata/state/item_list.h"

#include <algorithm>
#include <bit>

#include "gamedata/common/script_numbers.h"
#include "gamedata/sections/section_values.h"
#include "gamedata/state/saved_state.h"
#include "tlib/info_tables.h"
#include "tlib/tdl_numeric.h"

namespace tavrin::data {
namespace {

// The bag's limit when the script does not raise it, and its floor.
constexpr std::int32_t bag_minimum_limit = 3;
// Bits of the stored flags' low byte kept from memory: 0, 3, 4, 5 and 7.
constexpr std::uint32_t stored_low_bits = 0xB9;
// The upgrade bits that apply_storage_upgrades counts: 12 to 30.
constexpr std::uint32_t storage_upgrade_bits = 0x7FFFF000u;

std::int32_t int_or_zero(const tdl::node_t& node) {
    return read_int(node).value;
}

// Fixes the kind at compile time, so that a codec can hold a reset that takes the list alone.
template <item_list_kind_t Kind>
void reset_kind(item_list_t& list) {
    list.reset_limits(Kind);
}

void read_delivery(item_list_t& list, const tdl::node_t& root) {
    read_item_list(list, root);
    // The delivery box takes any number of entries, whatever was saved.
    list.limit = -1;
}

}  // namespace

void item_list_t::reset_limits(item_list_kind_t kind) {
    entries.clear();
    switch (kind) {
        case item_list_kind_t::bag:
            limit = bag_minimum_limit;
            // The script can only raise the limit: an answer of 10 gives 10, an answer of 2 still
            // gives 3.
            if (const std::optional<double> answer = call_script_number("ItemMaxInit")) {
                limit = std::max(tdl::truncate_to<std::int32_t>(*answer), bag_minimum_limit);
            }
            break;
        case item_list_kind_t::storage:
            limit = storage_settings().initial;
            break;
        case item_list_kind_t::delivery:
        case item_list_kind_t::other:
            limit = -1;
            break;
    }
}

// The cast turns a limit of -1 into 4294967295, which makes it mean no limit; a limit of 0 admits
// nothing.
bool item_list_t::below_limit() const {
    return entries.size() < static_cast<std::uint32_t>(limit);
}

item_t read_item_entry(const tdl::node_t& array) {
    item_t entry;
    entry.id = int_or_zero(element(array, 0));
    const std::uint32_t stored = read_uint(element(array, 1)).value;
    // The optional fields close up when one is absent, so their positions are counted, not fixed.
    // With stored flags 0x45 the level is element 2 and the slots are elements 3 and 4; with 0x47
    // the owner comes first and each moves up by one.
    std::size_t next = 2;
    if ((stored & item_unique) != 0) {
        if ((stored & item_saved_owner) != 0) {
            entry.owner = int_or_zero(element(array, next++));
        }
        if ((stored & item_saved_level) != 0) {
            entry.level = int_or_zero(element(array, next++));
        }
        if ((stored & item_saved_appends) != 0) {
            entry.appends[0] = int_or_zero(element(array, next++));
            entry.appends[1] = int_or_zero(element(array, next++));
        }
    } else {
        entry.stack = int_or_zero(element(array, 2));
        entry.rot = tdl::narrow_to_float(read_double(element(array, 3)).value);
    }
    entry.flags = stored & ~item_saved_bits;
    // The record pointer is not saved; it is looked up again from the id.
    entry.info = info::find_unitinf(entry.id);
    return entry;
}

void write_item_entry(const item_t& entry, tdl::writer_t& writer) {
    writer.put_int(entry.id);
    if (!entry.is_unique()) {
        writer.put_uint(entry.flags);
        writer.put_int(entry.stack);
        if (entry.rot != 0.0f) {
            writer.put_float(entry.rot);
        }
        return;
    }
    // The three saved bits are masked out and set afresh from the values, so they always match the
    // fields that follow. Flags 0x11 with owner 5, level 0 and empty slots are stored as 0x13
    // followed by the 5.
    std::uint32_t stored = (entry.flags & ~0xFFu) | (entry.flags & stored_low_bits);
    if (entry.owner != 0) {
        stored |= item_saved_owner;
    }
    if (entry.level != 0) {
        stored |= item_saved_level;
    }
    // One filled slot writes both, which keeps an id in its own slot.
    if (entry.appends[0] != 0 || entry.appends[1] != 0) {
        stored |= item_saved_appends;
    }
    writer.put_uint(stored);
    if ((stored & item_saved_owner) != 0) {
        writer.put_int(entry.owner);
    }
    if ((stored & item_saved_level) != 0) {
        writer.put_int(entry.level);
    }
    if ((stored & item_saved_appends) != 0) {
        writer.put_int(entry.appends[0]);
        writer.put_int(entry.appends[1]);
    }
}

// Entries are added behind those the list already holds, so a list to be replaced has to be reset
// first. A root that is no array changes nothing.
void read_item_list(item_list_t& list, const tdl::node_t& root) {
    const tdl::array_t* elements = root.array();
    if (elements == nullptr) {
        return;
    }
    std::size_t first_entry = 0;
    const tdl::node_t& first = element(root, 0);
    if (first.is_array()) {
        // An entry where the limit belongs: the entry is kept, the limit is 0.
        list.limit = 0;
    } else {
        list.limit = static_cast<std::int32_t>(read_uint(first).value);
        first_entry = 1;
    }
    for (std::size_t i = first_entry; i < elements->size(); ++i) {
        const tdl::array_t* fields = (*elements)[i].array();
        if (fields == nullptr || fields->empty()) {
            continue;
        }
        list.entries.push_back(read_item_entry((*elements)[i]));
    }
}

void write_item_list(const item_list_t& list, tdl::writer_t& writer) {
    // A limit of -1 goes out as 4294967295, and the reader's cast turns it back.
    writer.put_uint(static_cast<std::uint32_t>(list.limit));
    for (const item_t& entry : list.entries) {
        // Empty entries are dropped, so positions in the list can shift over a save and load.
        if (entry.id == 0) {
            continue;
        }
        auto fields = writer.begin_array();
        write_item_entry(entry, writer);
    }
}

const section_codec_t<item_list_t> item_bag_codec{
    reset_kind<item_list_kind_t::bag>,
    read_item_list,
    write_item_list,
    root_kind_t::array,
};

const section_codec_t<item_list_t> item_storage_codec{
    reset_kind<item_list_kind_t::storage>,
    read_item_list,
    write_item_list,
    root_kind_t::array,
};

// Unlike the others it reads through read_delivery, which overrides the saved limit.
const section_codec_t<item_list_t> item_delivery_codec{
    reset_kind<item_list_kind_t::delivery>,
    read_delivery,
    write_item_list,
    root_kind_t::array,
};

const section_codec_t<item_list_t> item_list_codec{
    reset_kind<item_list_kind_t::other>,
    read_item_list,
    write_item_list,
    root_kind_t::array,
};

item_list_section_t& item_bag() {
    return saved_state().items;
}

item_list_section_t& item_storage() {
    return saved_state().strage;
}

item_list_section_t& item_delivery() {
    return saved_state().delivery;
}

const storage_settings_t& storage_settings() {
    saved_state_t& state = saved_state();
    if (state.storage_settings_query && script_state_exists()) {
        // Cleared before the call, so a failed call is not repeated until
        // requery_storage_settings; the earlier settings then stay. Without a script state the
        // query stays pending.
        state.storage_settings_query = false;
        if (const auto answer = call_script_numbers("DAT_GetStorageSettings", 3)) {
            storage_settings_t& settings = state.storage_settings;
            settings.initial = tdl::truncate_to<std::int32_t>((*answer)[0]);
            settings.maximum = tdl::truncate_to<std::int32_t>((*answer)[1]);
            settings.increment = tdl::truncate_to<std::int32_t>((*answer)[2]);
            settings.valid = true;
        }
    }
    return state.storage_settings;
}

void requery_storage_settings() {
    saved_state().storage_settings_query = true;
}

// Raises the storage limit by one increment per counted bit. With initial 20, increment 10,
// maximum 100 and mask 0x3001, bits 12 and 13 count and the limit becomes 40. The answer is the
// counted bits, here 0x3000, even when the limit stays as it was.
std::optional<std::uint32_t> apply_storage_upgrades(std::uint32_t mask) {
    const storage_settings_t& settings = storage_settings();
    if (!settings.valid) {
        return std::nullopt;
    }
    const std::uint32_t counted = mask & storage_upgrade_bits;
    // In 64 bits: script values can make the product overflow 32.
    std::int64_t value = std::int64_t{settings.initial} +
                         std::int64_t{std::popcount(counted)} * std::int64_t{settings.increment};
    value = std::max<std::int64_t>(value, 0);
    // A negative maximum counts as 0; otherwise the cast below would turn it into a huge limit.
    value = std::min<std::int64_t>(value, std::max(settings.maximum, 0));
    const auto raised = static_cast<std::uint32_t>(value);
    item_list_section_t& storage = item_storage();
    // The limit never goes down here, and the unsigned comparison leaves an unlimited -1 alone.
    if (static_cast<std::uint32_t>(storage.get().limit) < raised) {
        storage.get_mutable().limit = static_cast<std::int32_t>(raised);
    }
    return counted;
}

}  // namespace tavrin::data
