/*
 * Lets scripts pick one item and then read it, change it or move it between the bag, the storage
 * and the delivery list. The selection in the saved state links the calls: it is either an item
 * made by DAT_MakeItem, which is in no list, or a list with an index into it. Reads go through
 * selected_item and changes through selected_item_for_change, which also marks the list changed.
 * The index is checked again on use, since the list may have shrunk in the meantime. Bulk moves
 * and erasures shift indexes and therefore end by clearing the selection.
 */
#include "gamedata/items/item_script.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "gamedata/common/script_variables.h"
#include "gamedata/items/item_name.h"
#include "gamedata/items/passives.h"
#include "gamedata/state/item_rules.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/tables/battle_link.h"
#include "gamedata/tables/floors.h"
#include "gamedata/tables/process_data.h"
#include "tlib/info_tables.h"

namespace tavrin::data {

namespace {

// The flag bits a script cannot change: bits 0 to 4, 6, 8 and 10 to 16.
constexpr std::uint32_t protected_flags = 0x0001FD5Fu;
// The append ids of the flag word's bits 8 and 10 to 16, in bit order.
constexpr std::array<std::pair<std::uint32_t, std::int32_t>, 8> append_bits{
    {{8, 1}, {10, 3}, {11, 4}, {12, 5}, {13, 6}, {14, 7}, {15, 8}, {16, 9}}};
// The passives of appends 3 to 9 behind the static flag bits 10 to 16.
constexpr std::array<std::int32_t, 7> append_passive_ids{
    0x24000001, 0x24000002, 0x24000003, 0x24000004, 0x24000006, 0x24000005, 0x24000008};
// The state the script's own roll generators are seeded from.
constexpr std::uint64_t script_roll_source_state = 88172645463325252ull;

item_list_section_t* section_of(selected_list_t list) {
    switch (list) {
        case selected_list_t::bag:
            return &item_bag();
        case selected_list_t::storage:
            return &item_storage();
        case selected_list_t::delivery:
            return &item_delivery();
        case selected_list_t::none:
            break;
    }
    // Null comes back only for `none`, so callers rule that value out before they follow the
    // pointer.
    return nullptr;
}

// Whether a list entry is selected whose index is inside its list; an index
// past the list clears the selection.
bool list_entry_selected() {
    item_selection_t& s = item_selection();
    // A made item answers false too, so true means that both the list and the index can be used
    // without further tests.
    if (s.made || s.list == selected_list_t::none) {
        return false;
    }
    if (s.index >= section_of(s.list)->get().entries.size()) {
        clear_item_selection();
        return false;
    }
    return true;
}

// The selected entry for a change (the list marked changed), or null.
item_t* selected_item_for_change() {
    item_selection_t& s = item_selection();
    if (s.made) {
        return &*s.made;
    }
    if (!list_entry_selected()) {
        return nullptr;
    }
    // The pointer leads into the list's vector and holds only until the list gains or loses an
    // entry.
    return &section_of(s.list)->get_mutable().entries[s.index];
}

void select_entry(selected_list_t list, std::size_t index) {
    item_selection_t& s = item_selection();
    // The made item has to go, because selected_item looks at it before the list and would keep
    // returning it.
    s.made.reset();
    s.list = list;
    s.index = index;
}

bool select_nth(selected_list_t list, std::int32_t n) {
    const std::size_t count = section_of(list)->get().entries.size();
    // Scripts count from 1: n = 1 selects index 0 and n = count the last entry. Any other n also
    // drops the earlier selection.
    if (n < 1 || static_cast<std::size_t>(n) > count) {
        clear_item_selection();
        return false;
    }
    select_entry(list, static_cast<std::size_t>(n) - 1);
    return true;
}

bool find_in(selected_list_t list) {
    const item_t* selected = selected_item();
    if (selected == nullptr) {
        clear_item_selection();
        return false;
    }
    // A copy is compared, so the search does not depend on where the selected item lives. The
    // first equal entry wins, which in the item's own list may be an earlier one. Finding nothing
    // loses the selection.
    const item_t wanted = *selected;
    const std::vector<item_t>& entries = section_of(list)->get().entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].same_as(wanted)) {
            select_entry(list, i);
            return true;
        }
    }
    clear_item_selection();
    return false;
}

bool holds_append(const item_t& entry, std::int32_t append) {
    return entry.is_unique() && entry.has_append(append);
}

// The record an id names: the selected entry's for selected_record_id.
const info::unitinf_t* record_of(std::int32_t id) {
    if (id == selected_record_id) {
        const item_t* selected = selected_item();
        // Null covers two cases, nothing selected and a selected entry without a record. The
        // readers built on this answer 0 for both.
        return selected != nullptr ? selected->info : nullptr;
    }
    return info::find_unitinf(id);
}

bool stackable_kind(std::int32_t kind) {
    return kind == 6 || kind == 10 || kind == 11;
}

// Sets the flags of `entry` by the script's rule: a stackable entry keeps
// its bit 5 too.
void set_flags(item_t& entry, std::uint32_t word) {
    std::uint32_t kept = protected_flags;
    if (!entry.is_unique()) {
        kept |= item_cursed;
    } else {
        // The slots are rebuilt from the word alone, so a word without append bits empties them. A
        // stackable entry does not come here and its append bits are ignored.
        entry.appends = {};
        for (const auto& [bit, append] : append_bits) {
            if ((word >> bit & 1u) != 0) {
                entry.add_append(append);
            }
        }
    }
    // For flags 0x10 and word 0x420 a unique entry ends with 0x30: bit 4 is kept, bit 5 comes from
    // the word, and bit 10 is protected because it was already turned into append 3. A stackable
    // entry would keep 0x10.
    entry.flags = (entry.flags & kept) | (word & ~kept);
}

std::int32_t can_add_to(selected_list_t target_list) {
    item_selection_t& s = item_selection();
    const item_list_t& target = section_of(target_list)->get();
    if (s.made) {
        // A made item that has an owner is refused before the list is asked. Otherwise the list
        // judges the whole item, while a listed entry is judged below for one piece only.
        return s.made->is_worn() ? item_code::invalid : target.can_add(*s.made);
    }
    if (!list_entry_selected()) {
        return 2;
    }
    return target.can_move_one(section_of(s.list)->get(), s.index);
}

bool add_to(selected_list_t target_list) {
    item_selection_t& s = item_selection();
    if (s.made) {
        // The position is taken before select_entry drops the made item. From then on the
        // selection is the entry in the list, so adding it elsewhere moves it and makes no second
        // one.
        const std::size_t at = section_of(target_list)->get_mutable().add(*s.made);
        select_entry(target_list, at);
        return true;
    }
    if (!list_entry_selected()) {
        clear_item_selection();
        return false;
    }
    if (s.list == target_list) {
        return true;  // already there: nothing moves
    }
    item_list_t& source = section_of(s.list)->get_mutable();
    item_list_t& target = section_of(target_list)->get_mutable();
    // One piece is moved, and the selection follows it to its place in the target. A repeated call
    // with the same target then finds it already there, so the rest of a stack needs a new
    // selection.
    const std::size_t at = target.move(source, s.index, false).second;
    select_entry(target_list, at);
    return true;
}

bool has_id(selected_list_t list, std::int32_t id) {
    // Id 0 is never reported as held, even when an entry carries it.
    if (id == 0) {
        return false;
    }
    const std::vector<item_t>& entries = section_of(list)->get().entries;
    return std::any_of(entries.begin(), entries.end(),
                       [id](const item_t& entry) { return entry.id == id; });
}

std::int32_t entry_count(selected_list_t list) {
    return static_cast<std::int32_t>(section_of(list)->get().entries.size());
}

// Whether the storage walk sets the entry aside by mode.
bool set_aside(const item_t& entry, std::int32_t mode) {
    // Mode 1 sets aside what has no record or is no storage item, mode 2 what is worn and not
    // cursed. DAT_GetItemCount counts the opposite under the same modes, so the two must change
    // together.
    if (mode == 1) {
        return entry.info == nullptr || !entry.info->storage_item();
    }
    if (mode == 2) {
        return entry.is_worn() && !entry.is_cursed();
    }
    return false;
}

// The generator set of the script's roll outside a battle: a source
// generator from the fixed state gives four outputs, the low words of the
// members; their high words are the high word of that state.
battle::generator_set_t& script_roll_generators() {
    std::optional<battle::generator_set_t>& set = process_data().script_roll_generators;
    // Made at the first use and then kept for the process, so later rolls continue the sequence
    // and do not repeat it. With a fixed starting state, each run of the process begins with the
    // same sequence.
    if (!set) {
        set.emplace();
        Xorshift::xorshift_t<64> source(script_roll_source_state);
        const auto high = static_cast<std::uint32_t>(script_roll_source_state >> 32);
        for (Xorshift::xorshift_t<64>& member : set->members) {
            member = Xorshift::xorshift_t<64>(source.next(), high);
        }
    }
    return *set;
}

// A worn piece set aside by DAT_AllStorage, to be worn again.
struct worn_record_t {
    std::int32_t id;
    std::int32_t owner;
    std::int32_t level;
    std::array<std::int32_t, 2> appends;
    // True until a piece in the bag has been put on for this record; later passes skip it
    // afterwards.
    bool open;
};

}  // namespace

item_selection_t& item_selection() {
    return saved_state().item_selection;
}

void clear_item_selection() {
    item_selection_t& s = item_selection();
    s.list = selected_list_t::none;
    s.index = 0;
    s.made.reset();
}

const item_t* selected_item() {
    item_selection_t& s = item_selection();
    if (s.made) {
        return &*s.made;
    }
    if (!list_entry_selected()) {
        return nullptr;
    }
    return &section_of(s.list)->get().entries[s.index];
}

// ---- selection

bool DAT_SelectItem(std::int32_t n) {
    return select_nth(selected_list_t::bag, n);
}
bool DAT_SelectStorage(std::int32_t n) {
    return select_nth(selected_list_t::storage, n);
}
bool DAT_SelectDelivery(std::int32_t n) {
    return select_nth(selected_list_t::delivery, n);
}
bool DAT_FindItem() {
    return find_in(selected_list_t::bag);
}
bool DAT_FindStorage() {
    return find_in(selected_list_t::storage);
}
bool DAT_FindDelivery() {
    return find_in(selected_list_t::delivery);
}

bool DAT_HasSelectItem() {
    return selected_item() != nullptr;
}

void DAT_UnselectItem() {
    clear_item_selection();
}

std::int32_t DAT_GetSelectItemGroup() {
    // Asked first because a made item has no list and would otherwise look like no selection.
    // DAT_SetSelectItemFlags relies on 1 meaning the bag.
    if (item_selection().made) {
        return -1;
    }
    if (!list_entry_selected()) {
        return 0;
    }
    switch (item_selection().list) {
        case selected_list_t::bag:
            return 1;
        case selected_list_t::storage:
            return 2;
        case selected_list_t::delivery:
            return 3;
        case selected_list_t::none:
            break;
    }
    return 0;
}

std::int32_t DAT_GetSelectItemIndex() {
    // A made item also gives 0, which cannot be mistaken for a position because positions start at
    // 1.
    if (!list_entry_selected()) {
        return 0;
    }
    return static_cast<std::int32_t>(item_selection().index) + 1;
}

bool DAT_MakeItem(std::int32_t id, std::int32_t stack, std::int32_t level, std::uint32_t flags) {
    item_selection_t& s = item_selection();
    // The list selection is dropped before the record is looked up, so an unknown id leaves
    // nothing selected.
    s.list = selected_list_t::none;
    s.index = 0;
    const info::unitinf_t* record = info::find_unitinf(id);
    if (record == nullptr) {
        s.made.reset();
        return false;
    }
    // Bits 3 and 4 of the word become a number from 0 to 3, so 0x08 gives 1 and 0x10 gives 2. They
    // are passed to the constructor because set_flags protects both bits and would ignore them.
    const auto mode = static_cast<std::int32_t>(flags >> 3 & 3u);
    item_t& made = s.made.emplace(record, mode);
    if (made.is_unique()) {
        made.level = level;
    } else {
        made.stack = stack;
    }
    set_flags(made, flags);
    // Mode 2 asks for an identified item, and this settles it whatever the constructor chose.
    if (mode == 2 && made.id != 0) {
        made.flags = (made.flags | item_identified) & ~item_unidentified;
    }
    return true;
}

// ---- reading the selected entry

std::int32_t DAT_GetSelectItemID() {
    const item_t* entry = selected_item();
    return entry != nullptr ? entry->id : 0;
}

std::int32_t DAT_GetSelectItemType() {
    const item_t* entry = selected_item();
    if (entry == nullptr) {
        return 0;
    }
    // An entry without a record counts as kind 11, one of the stackable kinds.
    return entry->info != nullptr ? entry->info->kind() : 11;
}

std::uint32_t DAT_GetSelectItemFlags() {
    const item_t* entry = selected_item();
    if (entry == nullptr) {
        return 0;
    }
    // The word is put together in the layout that set_flags reads. The low byte and bits 17 to 31
    // are copied, while bits 8 and 10 to 16 are derived from the append slots, so append 3 in a
    // slot shows as bit 10.
    std::uint32_t word = entry->flags & 0xFFu;
    for (const auto& [bit, append] : append_bits) {
        if (holds_append(*entry, append)) {
            word |= 1u << bit;
        }
    }
    if (entry->is_unique() && (entry->flags & item_extra_append) != 0) {
        word |= item_extra_append;
    }
    return word | (entry->flags & 0xFFFE0000u);
}

std::int32_t DAT_GetSelectItemStack() {
    const item_t* entry = selected_item();
    return entry != nullptr ? entry->count() : 0;
}

float DAT_GetSelectItemRot() {
    const item_t* entry = selected_item();
    // Only stackable entries have this value, just as level, owner and appends below are read from
    // unique ones only. The wrong sort of entry gives 0, the same answer as no selection.
    return entry != nullptr && !entry->is_unique() ? entry->rot : 0.0f;
}

std::int32_t DAT_GetSelectItemLevel() {
    const item_t* entry = selected_item();
    return entry != nullptr && entry->is_unique() ? entry->level : 0;
}

std::int32_t DAT_GetSelectItemOwner() {
    const item_t* entry = selected_item();
    return entry != nullptr && entry->is_unique() ? entry->owner : 0;
}

std::int32_t DAT_GetSelectItemAppends() {
    const item_t* entry = selected_item();
    return entry != nullptr && entry->is_unique() ? entry->append_count() : 0;
}

std::u8string DAT_GetSelectItemShortName() {
    const item_t* entry = selected_item();
    if (entry == nullptr) {
        return {};
    }
    // The converted text lies in a recycled work buffer, so it is copied into a string of its own
    // before returning.
    return std::u8string(to_script_string(item_display_name(*entry, item_form::short_name)));
}

std::u8string DAT_GetSelectItemLongName() {
    const item_t* entry = selected_item();
    if (entry == nullptr) {
        return {};
    }
    return std::u8string(to_script_string(item_display_name(*entry, item_form::long_name)));
}

// ---- reading an item record

std::uint32_t DAT_GetSelectItemStaticFlags(std::int32_t id) {
    const info::unitinf_t* record = record_of(id);
    if (record == nullptr) {
        return 0;
    }
    const std::int32_t kind = record->kind();
    std::uint32_t word = 0;
    word |= is_equipment_kind(kind) ? 1u << 0 : 0u;
    word |= record->identified_by_default() ? 1u << 4 : 0u;
    word |= record->always_cursed() ? 1u << 5 : 0u;
    if (kind != info::unitinf_t::kind_weapon && kind != info::unitinf_t::kind_armour) {
        return word;
    }
    // The table is taken from a fresh entry of the record, so appends that the selected entry has
    // gained do not show in these bits.
    const passive_table_t table = item_t(record, 0).passive_table(0, true);
    const auto holds = [&table](std::int32_t passive_kind, std::int32_t passive) {
        auto [first, last] = table.equal_range(info::passive_kind(passive_kind));
        return std::any_of(first, last, [passive](const auto& entry) {
            return is_passive_entry(entry.second.first, passive);
        });
    };
    {
        auto [first, last] = table.equal_range(info::passive_kind(21));
        word |= first != last ? 1u << 8 : 0u;
    }
    word |= holds(2, 0x24000014) ? 1u << 9 : 0u;
    for (std::size_t i = 0; i < append_passive_ids.size(); ++i) {
        // The bit follows the place in the array and not the passive's number: 0x24000006 stands
        // at index 4 and sets bit 14, 0x24000005 at index 5 sets bit 15.
        word |= holds(2, append_passive_ids[i]) ? 1u << (10 + i) : 0u;
    }
    return word;
}

std::int32_t DAT_GetSelectItemStackInit(std::int32_t id) {
    const info::unitinf_t* record = record_of(id);
    if (record == nullptr) {
        return 0;
    }
    // What does not stack counts as one piece, here and in the limit below.
    return stackable_kind(record->kind()) ? record->i32_at(28) : 1;
}

std::int32_t DAT_GetSelectItemStackLimit(std::int32_t id) {
    const info::unitinf_t* record = record_of(id);
    if (record == nullptr) {
        return 0;
    }
    return stackable_kind(record->kind()) ? record->i32_at(24) : 1;
}

std::int32_t DAT_GetSelectItemAppendsLimit(std::int32_t id) {
    const info::unitinf_t* record = record_of(id);
    if (record == nullptr || !is_equipment_kind(record->kind())) {
        return 0;
    }
    return record->has_two_append_slots() ? 2 : 1;
}

// ---- changing the selected entry

// The setters take the entry for a change before they look at its kind, so
// a refused change still drops the saved blob of the entry's list.

bool DAT_SetSelectItemStack(std::int32_t n) {
    // A count below 1 is refused before the entry is taken, so this refusal leaves the list
    // unmarked.
    if (n <= 0) {
        return false;
    }
    item_t* entry = selected_item_for_change();
    if (entry == nullptr || entry->is_unique()) {
        return false;
    }
    // The limit is at least 1, even for an entry without a record or with a limit of 0. Setting 50
    // with a limit of 9 stores 9 and still answers true.
    const std::int32_t limit = entry->info != nullptr ? std::max(entry->info->stack_limit(), 1) : 1;
    entry->stack = std::min(n, limit);
    return true;
}

bool DAT_SetSelectItemRot(float x) {
    // Written as a negated comparison so that NaN is refused together with negative values.
    if (!(x >= 0.0f)) {
        return false;
    }
    item_t* entry = selected_item_for_change();
    if (entry == nullptr || entry->is_unique()) {
        return false;
    }
    entry->rot = x;
    return true;
}

bool DAT_SetSelectItemLevel(std::int32_t n) {
    item_t* entry = selected_item_for_change();
    if (entry == nullptr || !entry->is_unique()) {
        return false;
    }
    entry->level = n;
    return true;
}

bool DAT_SetSelectItemFlags(std::uint32_t word) {
    item_t* entry = selected_item_for_change();
    if (entry == nullptr) {
        return false;
    }
    set_flags(*entry, word);
    // Called after the flags and appends are written, so that what depends on worn equipment sees
    // the new values. Made items and entries of the other lists belong to another group and cause
    // no call.
    if (entry->is_unique() && DAT_GetSelectItemGroup() == 1) {
        on_equipment_changed();
    }
    return true;
}

bool DAT_SetSelectEquopmentAutoLF(battle_link_t& battle, std::int32_t floor_id) {
    // All refusals are decided on a read-only look, so unlike the setters above a refused call
    // does not mark the list changed.
    const item_t* peek = selected_item();
    if (peek == nullptr) {
        return false;
    }
    const std::int32_t kind = peek->kind();
    if (kind != info::unitinf_t::kind_weapon && kind != info::unitinf_t::kind_armour) {
        return false;
    }
    const info::floorinf_t* floor = info::find_floorinf_by_serial(floor_id);
    if (floor == nullptr) {
        return false;
    }
    // During a battle the roll draws from the battle's own generators and so advances them.
    // Outside one, or when the battle offers none, the script's generators are used.
    battle::generator_set_t* generators =
        battle.battle_running() ? battle.live_generators() : nullptr;
    if (generators == nullptr) {
        generators = &script_roll_generators();
    }
    const std::int32_t difficulty = GetScriptVar("Difficulty");
    item_t& entry = *selected_item_for_change();
    // The earlier extra append, appends and level are wiped first, so the roll starts from a blank
    // piece and does not add to the old result.
    entry.flags &= ~item_extra_append;
    entry.appends = {};
    entry.level = 0;
    entry.roll_appends(battle, *floor, *generators, difficulty, 0, 0);
    return true;
}

// ---- lists

std::int32_t DAT_GetItemLimit() {
    return item_bag().get().limit;
}
std::int32_t DAT_GetStorageLimit() {
    return item_storage().get().limit;
}
void DAT_SetItemLimit(std::int32_t n) {
    // Only the limit changes. Entries already beyond a lower limit stay in the bag.
    item_bag().get_mutable().limit = n;
}
void DAT_SetStorageLimit(std::int32_t n) {
    item_storage().get_mutable().limit = n;
}

std::int32_t DAT_GetItemCount(std::int32_t mode) {
    const std::vector<item_t>& entries = item_bag().get().entries;
    // Modes 1 and 2 count the entries that DAT_AllStorage would direct to the storage under the
    // same mode. Mode 0, which moves nothing there, counts 0, and other modes count every entry. A
    // stack counts once.
    switch (mode) {
        case 0:
            return 0;
        case 1:
            return static_cast<std::int32_t>(
                std::count_if(entries.begin(), entries.end(), [](const item_t& entry) {
                    return entry.info != nullptr && entry.info->storage_item();
                }));
        case 2:
            return static_cast<std::int32_t>(std::count_if(
                entries.begin(), entries.end(),
                [](const item_t& entry) { return !(entry.is_worn() && !entry.is_cursed()); }));
        default:
            return static_cast<std::int32_t>(entries.size());
    }
}

std::int32_t DAT_GetStorageCount() {
    return entry_count(selected_list_t::storage);
}
std::int32_t DAT_GetDeliveryCount() {
    return entry_count(selected_list_t::delivery);
}
bool DAT_HasItem(std::int32_t id) {
    return has_id(selected_list_t::bag, id);
}
bool DAT_HasStorage(std::int32_t id) {
    return has_id(selected_list_t::storage, id);
}
bool DAT_HasDelivery(std::int32_t id) {
    return has_id(selected_list_t::delivery, id);
}

std::int32_t DAT_CanAddItem() {
    return can_add_to(selected_list_t::bag);
}
std::int32_t DAT_CanAddStorage() {
    return can_add_to(selected_list_t::storage);
}
std::int32_t DAT_CanAddDelivery() {
    return can_add_to(selected_list_t::delivery);
}
bool DAT_AddItem() {
    return add_to(selected_list_t::bag);
}
bool DAT_AddStorage() {
    return add_to(selected_list_t::storage);
}
bool DAT_AddDelivery() {
    return add_to(selected_list_t::delivery);
}

std::int32_t DAT_CanEraseItem() {
    item_selection_t& s = item_selection();
    // The answers 3 for a made item and 2 for no selection are shared with DAT_CanEquip and
    // DAT_CanUnequip.
    if (s.made) {
        return 3;
    }
    if (!list_entry_selected()) {
        return 2;
    }
    return section_of(s.list)->get().can_erase(s.index);
}

bool DAT_EraseItem() {
    item_selection_t& s = item_selection();
    if (s.made || !list_entry_selected()) {
        clear_item_selection();
        return false;
    }
    // The answer tells whether the entry is still there after losing a piece. When the entry is
    // gone, its index would point at a neighbour, so the selection is dropped.
    const bool remains = section_of(s.list)->get_mutable().erase_one(s.index, false);
    if (!remains) {
        clear_item_selection();
    }
    return remains;
}

bool erase_items_by_id(std::int32_t id, std::int32_t n) {
    bool removed = false;
    if (id != 0 && n >= 1) {
        item_list_t& bag = item_bag().get_mutable();
        std::int64_t left = n;
        // Takes pieces of the entry at i: a stack down to its last piece,
        // then the entry itself, which counts one piece when it held any (a
        // unique entry always does). Only a removed entry makes the answer
        // true.
        const auto take = [&bag, &left, &removed](std::size_t i) {
            // With n = 5 and stacks of 4 and 3 in that order, the walk begins at the back: the
            // stack of 3 goes whole and leaves 2 to take, then the stack of 4 shrinks to 2. The
            // answer is true because one entry vanished. Taking 2 from a single stack of 5 would
            // answer false.
            while (left > 0 && !bag.entries[i].is_unique() && bag.entries[i].stack > 1) {
                bag.erase_one(i, false);
                --left;
            }
            if (left > 0) {
                // Read before the erasure, after which index i no longer names this entry. An
                // entry that held nothing is removed without using up any of the count.
                const bool counted = bag.entries[i].count() > 0;
                bag.erase_one(i, true);
                removed = true;
                if (counted) {
                    --left;
                }
            }
        };
        // Pieces nobody wears go first. Walking from the back keeps the indexes still to be
        // visited valid when an entry is removed.
        for (std::size_t i = bag.entries.size(); i-- > 0 && left > 0;) {
            const item_t& entry = bag.entries[i];
            if (entry.id == id && (!entry.is_unique() || !entry.is_worn())) {
                take(i);
            }
        }
        for (std::size_t i = bag.entries.size(); i-- > 0 && left > 0;) {
            if (bag.entries[i].id != id) {
                continue;
            }
            // Only reached when the unworn pieces did not suffice. A piece that may be unequipped
            // is taken off first; one that may not is erased all the same.
            if (bag.entries[i].is_worn() && bag.can_unequip(i) == item_code::allowed) {
                bag.unequip(i);
            }
            take(i);
        }
    }
    clear_item_selection();
    return removed;
}

bool DAT_EraseItem2(std::int32_t id, std::int32_t n) {
    return erase_items_by_id(id, n);
}

void DAT_EraseItemDungeon() {
    std::vector<std::int32_t> ids;
    // The ids are collected before anything is erased, because erasing changes the vector this
    // loop walks over. Each id is kept once, since one call removes all its entries.
    for (const item_t& entry : item_bag().get().entries) {
        if (entry.info != nullptr && entry.info->erased_on_leaving_dungeon() &&
            std::find(ids.begin(), ids.end(), entry.id) == ids.end()) {
            ids.push_back(entry.id);
        }
    }
    for (const std::int32_t id : ids) {
        // The largest 32-bit count stands for every piece, worn ones included.
        erase_items_by_id(id, 2147483647);
    }
    clear_item_selection();
}

void DAT_LostItem(bool all) {
    // With this result flag set nothing is lost, and the selection survives as well.
    if ((latest_result().flags & (1u << 9)) != 0) {
        return;
    }
    item_list_t& bag = item_bag().get_mutable();
    for (std::size_t i = bag.entries.size(); i-- > 0;) {
        const item_t& entry = bag.entries[i];
        // Worn pieces are spared unless `all` is set. The erasure takes the whole entry, not one
        // piece of a stack.
        if (entry.info != nullptr && entry.info->lost_by_lose_item() && (all || !entry.is_worn())) {
            bag.erase_one(i, true);
        }
    }
    clear_item_selection();
}

std::int32_t DAT_CanEquip(std::int32_t unit) {
    item_selection_t& s = item_selection();
    if (s.made) {
        return 3;
    }
    if (s.list == selected_list_t::none) {
        return 2;
    }
    if (s.list != selected_list_t::bag) {
        return list_entry_selected() ? 3 : 2;
    }
    const item_list_t& bag = item_bag().get();
    // The bag's index is tested here and not through list_entry_selected, so that an outdated
    // selection gets its own code, not_in_list, in place of 2.
    if (s.index >= bag.entries.size()) {
        clear_item_selection();
        return item_code::not_in_list;
    }
    return bag.can_equip(s.index, unit);
}

bool DAT_Equip(std::int32_t unit) {
    item_selection_t& s = item_selection();
    if (s.made || s.list != selected_list_t::bag || !list_entry_selected()) {
        return false;
    }
    // True means that an entry of the bag was selected and equip was called on it. Whether the
    // unit may wear it is the separate question DAT_CanEquip answers.
    item_bag().get_mutable().equip(s.index, unit, false, {});
    return true;
}

std::int32_t DAT_CanUnequip() {
    item_selection_t& s = item_selection();
    if (s.made) {
        return 3;
    }
    if (!list_entry_selected()) {
        return 2;
    }
    return section_of(s.list)->get().can_unequip(s.index);
}

bool DAT_Unequip() {
    item_selection_t& s = item_selection();
    if (s.made || !list_entry_selected()) {
        return false;
    }
    item_t& entry = section_of(s.list)->get_mutable().entries[s.index];
    if (entry.is_worn()) {
        // The owner is cleared directly on the entry, without asking can_unequip. A piece that was
        // not worn changes nothing and still gives true.
        entry.owner = 0;
        on_equipment_changed();
    }
    return true;
}

std::int32_t DAT_CanAllStorage(std::int32_t mode) {
    if (mode == 0 || item_bag().get().entries.empty()) {
        return 0;
    }
    // The whole move is rehearsed on copies, so the real lists stay as they are whatever the
    // answer. The steps must match those of DAT_AllStorage, or the answer would not foretell its
    // result.
    item_list_t bag = item_bag().get().quiet_copy();
    item_list_t storage = item_storage().get().quiet_copy();
    item_list_t scratch = item_list_t().quiet_copy();
    scratch.limit = -1;
    for (std::size_t i = bag.entries.size(); i-- > 0;) {
        const item_t& entry = bag.entries[i];
        item_list_t& target = set_aside(entry, mode) ? scratch : storage;
        // An entry without a piece cannot move: the walk goes past it.
        for (std::int32_t pieces = entry.count(); pieces > 0; --pieces) {
            // The first refusal ends the rehearsal with the list's own code. Each piece is asked
            // for after the previous one has moved, so space used up along the way is taken into
            // account.
            if (const std::int32_t code = target.can_move_one(bag, i); code != item_code::allowed) {
                return code;
            }
            target.move(bag, i, false);
        }
    }
    // Entries without a piece were passed over and are still in the copy; they turn the answer
    // into -1.
    return bag.entries.empty() ? 0 : -1;
}

bool DAT_AllStorage(std::int32_t mode) {
    if (mode == 0 || item_bag().get().entries.empty()) {
        return true;
    }
    item_list_t& bag = item_bag().get_mutable();
    item_list_t& storage = item_storage().get_mutable();
    item_list_t scratch;
    scratch.limit = -1;
    std::vector<worn_record_t> worn;
    for (std::size_t i = bag.entries.size(); i-- > 0;) {
        const item_t& entry = bag.entries[i];
        const bool aside = set_aside(entry, mode);
        if (aside && entry.is_worn() && !entry.is_cursed()) {
            // Noted before the move, while the owner is still on the entry. The list is used at
            // the end to put the pieces on again.
            worn.push_back({entry.id, entry.owner, entry.level, entry.appends, true});
        }
        item_list_t& target = aside ? scratch : storage;
        // An entry without a piece cannot move: the walk goes past it.
        for (std::int32_t pieces = entry.count(); pieces > 0; --pieces) {
            target.move(bag, i, false);
        }
    }
    // Taken before the set-aside pieces return, since afterwards the bag would no longer be empty.
    // It is false when an entry without a piece stayed behind.
    const bool emptied = bag.entries.empty();

    for (std::size_t j = scratch.entries.size(); j-- > 0;) {
        const std::int32_t pieces = scratch.entries[j].count();
        if (pieces < 1) {
            // Nothing to move a piece of: offered whole to the storage, then
            // to the delivery list; kept in the bag when both refuse.
            const item_t& left = scratch.entries[j];
            if (storage.can_add(left) == item_code::allowed) {
                storage.push_back(left);
            } else if (item_delivery().get().can_add(left) == item_code::allowed) {
                item_delivery().get_mutable().push_back(left);
            } else {
                bag.push_back(left);
            }
            // Such an entry was copied to its new place, so the one in the scratch list is removed
            // by hand; the piece-wise move below would never take it.
            scratch.entries.erase(scratch.entries.begin() + static_cast<std::ptrdiff_t>(j));
            continue;
        }
        for (std::int32_t p = 0; p < pieces; ++p) {
            bag.move(scratch, j, false);
        }
    }

    // Worn again: level and appends, then appends alone, then level alone.
    for (int pass = 0; pass < 3; ++pass) {
        // The passes enclose the records, so exact matches are settled for all of them before a
        // looser match can take a piece that another record fits exactly.
        for (worn_record_t& record : worn) {
            if (!record.open) {
                continue;
            }
            for (std::size_t i = 0; i < bag.entries.size(); ++i) {
                const item_t& entry = bag.entries[i];
                if (!entry.is_unique() || entry.is_worn() || entry.id != record.id) {
                    continue;
                }
                const bool same_level = entry.level == record.level;
                const bool same_appends = entry.appends == record.appends;
                // For a piece worn at level 3 with appends {4, 0}, a bag holding level 3 with {5,
                // 0} and level 2 with {4, 0} has no exact match; the second pass then picks the
                // level 2 piece, because appends outrank level.
                const bool match = pass == 0   ? same_level && same_appends
                                   : pass == 1 ? same_appends
                                               : same_level;
                if (match) {
                    bag.equip(i, record.owner, false, {});
                    record.open = false;
                    break;
                }
            }
        }
    }
    clear_item_selection();
    return emptied;
}

bool BTL_ResetItem() {
    const id_set_t& entered = entered_players();
    item_list_t& bag = item_bag().get_mutable();
    for (item_t& entry : bag.entries) {
        // Entries with id 0 are left alone. All others become identified, in the same bit pattern
        // that identify_item_kind writes.
        if (entry.id != 0) {
            entry.flags = (entry.flags | item_identified) & ~item_unidentified;
        }
        if (entry.is_unique()) {
            // Only unique entries lose the curse bit; stackable ones keep theirs. A piece stays
            // worn only if its owner is among the entered players.
            entry.flags &= ~item_cursed;
            if (entry.owner != 0 && !entered.contains(entry.owner)) {
                entry.owner = 0;
            }
        }
    }
    // Only an existing record with claims changes: none is made here.
    if (dungeon_state_t* dungeon = saved_state().dungeon.get()) {
        // The record has to be loaded before its claims are looked at, or an unread saved record
        // could pass for one without claims.
        dungeon->ensure_loaded();
        if (!dungeon->claim_map.get().empty()) {
            // The saved form still holds the old claims, so it is marked invalid together with
            // clearing the map.
            dungeon->parts.blob_valid = 0;
            dungeon->claim_map.get_for_change().clear();
        }
    }
    // Called once after the loop, because curses and owners may have changed on several pieces.
    on_equipment_changed();
    return true;
}

}  // namespace tavrin::data
