#pragma once

// The player's item lists: the bag (save key "items"), the storage
// ("strage") and the delivery box ("delivery"). Each is a lazy section
// (gamedata/sections/lazy_section.h) whose live container is an item_list_t: the
// entries in the order the player sees them and the entry limit. The rules
// that add, stack, move, equip and erase entries are members of the list
// (bodies in gamedata/state/item_rules.cpp, codes in gamedata/state/item_rules.h).
//
// Saved form of a list: [limit (unsigned), entry, entry, ...], one array per
// entry in list order, entries with id 0 left out.
//   stackable: [id, flags (unsigned), stack, rot (a 32-bit real, only when
//              not 0)]
//   unique:    [id, stored flags (unsigned), owner, level, append 1,
//              append 2], where the stored flags are the flags with the low
//              byte masked by 0xB9 plus bit 1 when the owner is not 0, bit 2
//              when the level is not 0 and bit 6 when either append is not 0;
//              owner, level and the appends are present only under their bit.
// Reading: a missing or non-numeric element is 0; bits 1, 2 and 6 are
// cleared after use; the record is looked up again from the id. When the
// first element is an array it is the first entry and the limit is 0 (no
// entry is lost); any other first element is the limit. Elements that are
// not arrays, and empty arrays, are skipped. The delivery box's limit is -1
// after every read, whatever was saved.
//
// User-interface thread only; nothing is locked.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "gamedata/sections/lazy_section.h"
#include "gamedata/state/item_entry.h"

namespace tavrin::data {

// Which list a reset sets the limit of.
enum class item_list_kind_t { bag, storage, delivery, other };

// The callable that `equip` asks whether a curse it just set is lifted; it
// may be empty.
using curse_hook_t = std::function<bool()>;

class item_list_t {
public:
    item_list_t() = default;
    // Copies take the entries and the limit.
    item_list_t(const item_list_t& other) : entries(other.entries), limit(other.limit) {}
    item_list_t& operator=(const item_list_t& other) {
        entries = other.entries;
        limit = other.limit;
        return *this;
    }

    // A copy whose rules never notify the equipment change: for answers
    // computed on copies.
    item_list_t quiet_copy() const {
        item_list_t copy(*this);
        copy.notifies_ = false;
        return copy;
    }

    // Empties the list and sets the limit of its kind: the bag 3, raised to
    // the script's "ItemMaxInit" (never below 3); the storage the `initial`
    // of the storage settings; the delivery box and any other list -1.
    void reset_limits(item_list_kind_t kind);

    // Whether the list holds fewer entries than its limit, compared unsigned
    // (-1 is unlimited).
    bool below_limit() const;

    // ---- rules (gamedata/state/item_rules.cpp). Positions index `entries`; "end"
    // is entries.size(). A position outside the list makes every can-rule
    // answer 4 and every change do nothing.

    // 0 accepted, 1 invalid, 5 full. A full list still accepts an identified
    // stackable whose pieces all fit into interchangeable stacks.
    std::int32_t can_add(const item_t& entry) const;
    // Fills interchangeable stacks of an identified stackable up to the
    // stack limit, in list order; the remainder becomes one new entry at the
    // end (never split). Answers the position of the entry holding the last
    // piece. Does not check the limit: callers ask can_add first.
    std::size_t add(const item_t& entry);
    // Appends a copy.
    void push_back(const item_t& entry);

    // 0, 1, 4, 7, 8 or 9.
    std::int32_t can_equip(std::size_t position, std::int32_t unit) const;
    // 1 worn, 2 worn and cursed (4 for a position outside the list). The
    // unit's other uncursed pieces of the same kind come off; with
    // `identify` the entry becomes identified and a curse it has, or that its
    // record always carries, is set and offered to `curse_hook`.
    std::int32_t equip(std::size_t position, std::int32_t unit, bool identify,
                       const curse_hook_t& curse_hook);
    // 0, 4, 7 or 9.
    std::int32_t can_unequip(std::size_t position) const;
    void unequip(std::size_t position);

    // The first unique entry of kind 7, 8 or 9 (slot 0, 1, 2) worn by the
    // unit; end for another slot or unit 0.
    std::size_t find_equipped(std::int32_t unit, std::int32_t slot) const;
    std::size_t find_equipped_kind7(std::int32_t unit) const { return find_equipped(unit, 0); }
    std::size_t find_equipped_kind8(std::int32_t unit) const { return find_equipped(unit, 1); }

    // 0, 4 or 9.
    std::int32_t can_erase(std::size_t position) const;
    // Without `whole`, a stack of more than one piece loses one piece (true).
    // Otherwise the entry goes (false); a worn uncursed piece is taken off
    // first. A cursed worn piece goes with its owner unchanged and no
    // notification: stored lists and callers rely on that, and callers that
    // ask can_erase never get there.
    bool erase_one(std::size_t position, bool whole);

    // Called on the destination: 0, 1, 4, 5, 6 or 9.
    std::int32_t can_move_one(const item_list_t& source, std::size_t position) const;
    // Called on the destination: moves one piece of the source entry (with
    // `all`, pieces while the source entry remains and this list accepts
    // another). Answers {the source entry remains, the position in this list
    // of the entry that took the last piece}; {false, end} for a position
    // outside the source.
    std::pair<bool, std::size_t> move(item_list_t& source, std::size_t position, bool all);
    // Called on the destination: moves every entry that can_move_one allows,
    // from the front; `count` receives the number of entries moved (wholly
    // or partly). True when the source is empty afterwards.
    bool move_all(item_list_t& source, std::int32_t& count);
    // The same answer, computed on copies: neither list changes and nobody is
    // notified.
    bool can_move_all(const item_list_t& source, std::int32_t& count) const;

    // Fills partial identified stacks toward the front of the list from the
    // last interchangeable entries.
    void consolidate();

    // The entry to use for an item id: for equipment, an identified piece of
    // this level with the most appends, preferring one worn by
    // `preferred_owner`, then an unworn one, then one worn by another unit;
    // for other items the identified entry with the smallest count. End when
    // none (and for id 0).
    std::size_t find(std::int32_t id, std::int32_t level, std::int32_t preferred_owner) const;

    std::vector<item_t> entries;
    // The number of entries accepted, compared unsigned: -1 is unlimited.
    std::int32_t limit = -1;

private:
    bool in_list(std::size_t position) const { return position < entries.size(); }
    // on_equipment_changed, unless this list is a copy made to ask a question.
    void notify() const;
    // Takes one piece of the entry at `position`: a stack of more than one
    // piece loses one (true: the entry remains); otherwise the entry goes
    // (false, remove_entry).
    bool take_one(std::size_t position);
    // Removes the entry; a worn uncursed piece is taken off first (a cursed
    // one keeps its owner and nobody is told).
    void remove_entry(std::size_t position);

    bool notifies_ = true;
};

// The lazy section of one list. get_mutable is get_for_change.
class item_list_section_t : public lazy_section_t<item_list_t> {
public:
    using lazy_section_t::lazy_section_t;
    item_list_t& get_mutable() { return get_for_change(); }
};

// The codecs: the reset of each kind, the saved form above.
extern const section_codec_t<item_list_t> item_bag_codec;
extern const section_codec_t<item_list_t> item_storage_codec;
extern const section_codec_t<item_list_t> item_delivery_codec;
extern const section_codec_t<item_list_t> item_list_codec;

// The saved form's reader and writer, for documents that embed it. The
// reader fills a list in its reset state from an array node (the delivery
// rule is the delivery codec's); the writer writes into an open array.
void read_item_list(item_list_t& list, const tdl::node_t& root);
void write_item_list(const item_list_t& list, tdl::writer_t& writer);
// One entry from its array, and one entry into an open array.
item_t read_item_entry(const tdl::node_t& array);
void write_item_entry(const item_t& entry, tdl::writer_t& writer);

// The three lists of the saved game state.
item_list_section_t& item_bag();
item_list_section_t& item_storage();
item_list_section_t& item_delivery();

// The storage settings that the script gives.
struct storage_settings_t {
    std::int32_t increment = 1;
    std::int32_t maximum = 1;
    std::int32_t initial = 0;
    bool valid = false;
    friend bool operator==(const storage_settings_t&, const storage_settings_t&) = default;
};

// The cached settings. While a query is pending and the Lua state exists,
// the query is cleared and "DAT_GetStorageSettings" is asked: three numbers
// become initial, maximum and increment (truncated to integers) and the
// record valid; any other answer or an error keeps the record.
const storage_settings_t& storage_settings();
// Makes the next storage_settings ask the script again (the reset of all
// game data).
void requery_storage_settings();

// With valid settings: counts the bits of `mask` among bits 12 to 30,
// computes initial + count * increment (a negative sum is 0), caps it at the
// maximum (a negative maximum is 0), and raises the storage limit to it when
// the limit is smaller (unsigned; never lowered). Answers the counted bits;
// nothing when the settings are not valid.
std::optional<std::uint32_t> apply_storage_upgrades(std::uint32_t mask);

}  // namespace tavrin::data
