/*
 * Decides and carries out changes to an item list: the can-rules answer codes without changing
 * anything, and the changing rules check little beyond the position, so callers ask first. Moving
 * is built from the smaller rules: move_all asks can_move_one at each source position, move takes
 * pieces off the source with take_one and places them with add, and can_move_all runs the same
 * loop on two muted copies. Positions are plain vector indexes, so an erase shifts the later ones
 * and makes saved positions stale.
 */
#include "gamedata/state/item_rules.h"

#include <algorithm>
#include <set>

#include "gamedata/state/saved_state.h"
#include "tlib/info_tables.h"

namespace tavrin::data {
namespace {

// The stack limit of an entry's record, at least 1; 1 without a record.
std::int64_t stack_limit_of(const item_t& entry) {
    // With a limit of 1 a held piece leaves no room, so adds become new entries. The result is
    // 64-bit so that subtracting a held count from it cannot overflow.
    return entry.info != nullptr ? std::max(entry.info->stack_limit(), 1) : 1;
}

// Whether an entry merges into interchangeable stacks.
bool merges(const item_t& entry) {
    return entry.id != 0 && !entry.is_unique() && entry.is_identified();
}

}  // namespace

void item_list_t::notify() const {
    if (notifies_) {
        on_equipment_changed();
    }
}

std::int32_t item_list_t::can_add(const item_t& entry) const {
    if (entry.id == 0) {
        return item_code::invalid;
    }
    // An entry without a record skips the checks of id and kind; the check of its count still
    // applies.
    if (entry.info != nullptr) {
        const std::int32_t kind = entry.info->kind();
        if (entry.id != entry.info->id()) {
            return item_code::invalid;
        }
        // A unique entry must be of an equipment kind; a stackable must be of an item kind that is
        // not equipment.
        if (entry.is_unique() ? !is_equipment_kind(kind)
                              : !is_item_kind(kind) || is_equipment_kind(kind)) {
            return item_code::invalid;
        }
    }
    if (!entry.is_unique() && entry.stack <= 0) {
        return item_code::invalid;
    }
    // Tested after validity, so a bad entry is refused as invalid even when there is room.
    if (below_limit()) {
        return item_code::allowed;
    }
    // Replays on counters the filling that add does. With a stack limit of 99, adding 5 to a full
    // list holding 97 and 96 takes 2 and then 3, so it is allowed; with the 97 alone, 3 pieces are
    // left over and the answer is full.
    if (!entry.is_unique() && entry.is_identified()) {
        const std::int64_t stack_limit = stack_limit_of(entry);
        std::int64_t left = entry.stack;
        for (const item_t& held : entries) {
            if (!held.same_as(entry)) {
                continue;
            }
            const std::int64_t taken = std::min(stack_limit - held.count(), left);
            if (taken > 0) {
                left -= taken;
                if (left == 0) {
                    return item_code::allowed;
                }
            }
        }
    }
    return item_code::full;
}

std::size_t item_list_t::add(const item_t& entry) {
    std::int32_t left = entry.stack;
    // Unique, unidentified and id 0 entries skip the stacks and go straight to the end.
    if (merges(entry)) {
        const std::int64_t stack_limit = stack_limit_of(entry);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            item_t& held = entries[i];
            if (!held.same_as(entry)) {
                continue;
            }
            // With a stack limit of 99 and stacks of 97 and 50, adding 60 puts 2 in the first and
            // 49 in the second, and 9 become a new entry. A stack already over the limit gives a
            // negative number and is passed over.
            const std::int64_t taken = std::min<std::int64_t>(stack_limit - held.stack, left);
            if (taken > 0) {
                held.stack += static_cast<std::int32_t>(taken);
                left -= static_cast<std::int32_t>(taken);
                if (left == 0) {
                    return i;
                }
            }
        }
    }
    // The remainder stays one entry, even beyond the stack limit: stored
    // lists and callers rely on it.
    entries.push_back(entry);
    // The appended copy still has the full count, so it is cut to what the stacks did not take.
    // The count of a unique entry is left as given.
    if (!entry.is_unique()) {
        entries.back().stack = left;
    }
    return entries.size() - 1;
}

void item_list_t::push_back(const item_t& entry) {
    entries.push_back(entry);
}

std::int32_t item_list_t::can_equip(std::size_t position, std::int32_t unit) const {
    if (!in_list(position)) {
        return item_code::not_in_list;
    }
    const item_t& entry = entries[position];
    // The test of the entry against the unit comes first, so its code wins over the curse codes
    // below.
    if (const std::int32_t code = entry.can_equip_on(unit); code != item_code::allowed) {
        return code;
    }
    if (entry.is_cursed() && entry.is_worn()) {
        return item_code::cursed;
    }
    const std::int32_t kind = entry.kind();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const item_t& other = entries[i];
        // equip takes off only uncursed pieces, so without this refusal the unit would end up
        // wearing two pieces of one kind.
        if (i != position && other.is_unique() && other.owner == unit && other.is_cursed() &&
            other.kind() == kind) {
            return item_code::cursed;
        }
    }
    return item_code::allowed;
}

std::int32_t item_list_t::equip(std::size_t position, std::int32_t unit, bool identify,
                                const curse_hook_t& curse_hook) {
    if (!in_list(position)) {
        return item_code::not_in_list;
    }
    const std::int32_t current_owner = entries[position].is_unique() ? entries[position].owner : 0;
    // A piece the unit already wears is left as it is: it is not identified and the hook is not
    // asked. A stackable counts as having owner 0.
    if (current_owner == unit) {
        return item_code::worn;
    }
    const std::int32_t kind = entries[position].kind();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        item_t& other = entries[i];
        // Runs before the new owner is set; a cursed piece of the same kind stays on, which is why
        // can_equip has to be asked first.
        if (i != position && other.is_unique() && other.owner == unit && !other.is_cursed() &&
            other.kind() == kind) {
            other.owner = 0;
            notify();
        }
    }
    item_t& entry = entries[position];
    if (entry.is_unique()) {
        entry.owner = unit;
    }
    if (identify) {
        if (entry.id != 0) {
            entry.flags = (entry.flags | item_identified) & ~item_unidentified;
        }
        const bool always_cursed = entry.info != nullptr && entry.info->always_cursed();
        if (always_cursed || entry.is_cursed()) {
            // The bit is set and reported before the hook runs, so the hook already sees the entry
            // as cursed.
            entry.flags |= item_cursed;
            notify();
            if (curse_hook && curse_hook()) {
                // The hook may have changed the list: look the entry up again.
                if (in_list(position)) {
                    entries[position].flags &= ~item_cursed;
                }
                notify();
                return item_code::worn;
            }
            return item_code::worn_cursed;
        }
    }
    // Wearing without `identify` ends here too: a cursed bit on the entry is dropped and the
    // answer is plain worn.
    entry.flags &= ~item_cursed;
    notify();
    return item_code::worn;
}

std::int32_t item_list_t::can_unequip(std::size_t position) const {
    if (!in_list(position)) {
        return item_code::not_in_list;
    }
    const item_t& entry = entries[position];
    if (!entry.is_unique()) {
        return item_code::not_equipment;
    }
    // A curse holds only while the piece is worn; an unworn cursed piece is allowed.
    if (entry.is_cursed() && entry.is_worn()) {
        return item_code::cursed;
    }
    return item_code::allowed;
}

// Does not look at the curse, so a cursed piece comes off as well unless the caller asked
// can_unequip. An unworn entry causes no notification.
void item_list_t::unequip(std::size_t position) {
    if (!in_list(position) || !entries[position].is_worn()) {
        return;
    }
    entries[position].owner = 0;
    notify();
}

std::size_t item_list_t::find_equipped(std::int32_t unit, std::int32_t slot) const {
    // Owner 0 means not worn, so searching for unit 0 would match unworn pieces.
    if (unit == 0 || slot < 0 || slot > 2) {
        return entries.size();
    }
    const std::int32_t kind = info::unitinf_t::kind_weapon + slot;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const item_t& entry = entries[i];
        if (entry.is_unique() && entry.owner == unit && entry.kind() == kind) {
            return i;
        }
    }
    return entries.size();
}

std::int32_t item_list_t::can_erase(std::size_t position) const {
    if (!in_list(position)) {
        return item_code::not_in_list;
    }
    const item_t& entry = entries[position];
    return entry.is_cursed() && entry.is_worn() ? item_code::cursed : item_code::allowed;
}

// The position must be in the list; erase_one and move check it before they get here. The owner is
// cleared and reported while the entry is still in the list, then the entry goes and the later
// ones move down by one.
void item_list_t::remove_entry(std::size_t position) {
    item_t& entry = entries[position];
    if (entry.is_worn() && !entry.is_cursed()) {
        entry.owner = 0;
        notify();
    }
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(position));
}

bool item_list_t::take_one(std::size_t position) {
    item_t& entry = entries[position];
    if (!entry.is_unique() && entry.stack > 1) {
        --entry.stack;
        return true;
    }
    remove_entry(position);
    return false;
}

bool item_list_t::erase_one(std::size_t position, bool whole) {
    if (!in_list(position)) {
        return false;
    }
    if (whole) {
        remove_entry(position);
        return false;
    }
    return take_one(position);
}

std::int32_t item_list_t::can_move_one(const item_list_t& source, std::size_t position) const {
    if (&source == this) {
        return item_code::same_list;
    }
    if (!source.in_list(position)) {
        return item_code::not_in_list;
    }
    const item_t& entry = source.entries[position];
    if (entry.is_unique()) {
        if (const std::int32_t code = source.can_unequip(position); code != item_code::allowed) {
            return code;
        }
        if (const std::int32_t code = source.can_erase(position); code != item_code::allowed) {
            return code;
        }
    }
    // Only one piece is asked about, so a stack of 50 may move when there is room for just one.
    // The minimum keeps a count of 0 or less as it is, which can_add then refuses as invalid.
    item_t one = entry;
    if (!one.is_unique()) {
        one.stack = std::min(one.stack, 1);
    }
    return can_add(one);
}

std::pair<bool, std::size_t> item_list_t::move(item_list_t& source, std::size_t position,
                                               bool all) {
    if (!source.in_list(position)) {
        return {false, entries.size()};
    }
    // A copy, not a reference, because take_one may erase the source entry. A unique piece arrives
    // unworn, and a stackable travels as single pieces.
    item_t copy = source.entries[position];
    if (copy.is_unique()) {
        if (copy.owner != 0) {
            copy.owner = 0;
            notify();
        }
    } else {
        copy.stack = 1;
    }
    std::pair<bool, std::size_t> answer{false, entries.size()};
    // The first piece moves without a check; can_add is asked only before further ones. With a
    // stack of 5 and a full destination holding 97 of 99, two pieces move, 3 stay, and the answer
    // is true with that stack's position. `answer.first` must stop the loop, since once the entry
    // is gone `position` names its successor.
    do {
        answer.first = source.take_one(position);
        answer.second = add(copy);
    } while (all && answer.first && can_add(copy) == item_code::allowed);
    return answer;
}

bool item_list_t::move_all(item_list_t& source, std::int32_t& count) {
    count = 0;
    std::size_t i = 0;
    // The index advances only past refused entries, because a removed entry lets the next one
    // slide into its place. If A and C may move and B may not, the source ends as B alone, `count`
    // is 2 and the answer is false. An empty source answers true with 0.
    while (i < source.entries.size()) {
        if (can_move_one(source, i) != item_code::allowed) {
            ++i;
            continue;
        }
        // A partly moved stack stays where it is and is asked again; once
        // this list refuses it, it is skipped.
        move(source, i, true);
        ++count;
    }
    return source.entries.empty();
}

bool item_list_t::can_move_all(const item_list_t& source, std::int32_t& count) const {
    item_list_t destination(*this);
    item_list_t copied_source(source);
    // Copying carries only entries and limit, so each copy starts out notifying. Both must be
    // muted, since move notifies through the destination and take_one through the source.
    destination.notifies_ = false;
    copied_source.notifies_ = false;
    return destination.move_all(copied_source, count);
}

void item_list_t::consolidate() {
    // Ids for which a search found no later match; further entries with such an id are not
    // searched again.
    std::set<std::int32_t> finished;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Pieces move one at a time from the last interchangeable entry to
        // this one, the scan starting again from the front after each; the
        // entries before this one stay as they were, so moving as many
        // pieces at once as fit gives the same list.
        while (true) {
            item_t& entry = entries[i];
            if (entry.is_unique() || entry.id == 0 || !entry.is_identified() ||
                entry.info == nullptr || finished.contains(entry.id)) {
                break;
            }
            const std::int64_t room = std::int64_t{entry.info->stack_limit()} - entry.stack;
            if (room <= 0) {
                break;
            }
            std::size_t found = entries.size();
            // Searches from the back, so the tail empties first. With a limit of 10, stacks 4, 3,
            // 8 become 10, 3, 2 and then 10, 5. Only positions after i are erased, so i keeps
            // naming the same entry.
            for (std::size_t j = entries.size() - 1; j > i; --j) {
                if (entries[j].same_as(entry)) {
                    found = j;
                    break;
                }
            }
            if (found == entries.size()) {
                finished.insert(entry.id);
                break;
            }
            // A found entry of one piece or fewer goes with its one piece.
            const std::int64_t pieces = std::max<std::int64_t>(entries[found].stack, 1);
            const std::int64_t moved = std::min(room, pieces);
            entry.stack += static_cast<std::int32_t>(moved);
            if (moved == pieces) {
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(found));
            } else {
                entries[found].stack -= static_cast<std::int32_t>(moved);
            }
        }
    }
}

std::size_t item_list_t::find(std::int32_t id, std::int32_t level,
                              std::int32_t preferred_owner) const {
    const std::size_t end = entries.size();
    if (id == 0) {
        return end;
    }
    // An id without a record is searched like an item that is not equipment.
    const info::unitinf_t* record = info::find_unitinf(id);
    if (record != nullptr && is_equipment_kind(record->kind())) {
        // Groups: worn by the preferred owner, not worn, worn by another.
        std::size_t best[3] = {end, end, end};
        std::int64_t best_score[3] = {0, 0, 0};
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const item_t& entry = entries[i];
            if (entry.id != id || !entry.is_identified() || entry.level != level) {
                continue;
            }
            // The candidates share one level, so only the appends tell them apart: at level 3, one
            // append scores 4 and two score 5. On a tie the earlier entry stays.
            std::int64_t score = entry.level;
            score += entry.appends[0] != 0 ? 1 : 0;
            score += entry.appends[1] != 0 ? 1 : 0;
            score += (entry.flags & item_extra_append) != 0 ? 1 : 0;
            // With a preferred owner of 0, unworn pieces fall in the first group and worn ones in
            // the last.
            const int group = entry.owner == preferred_owner ? 0 : (entry.owner == 0 ? 1 : 2);
            if (best[group] == end || score > best_score[group]) {
                best[group] = i;
                best_score[group] = score;
            }
        }
        // The group outweighs the score: a plain piece worn by the preferred owner beats an unworn
        // one with appends.
        for (const std::size_t found : best) {
            if (found != end) {
                return found;
            }
        }
        return end;
    }
    // Level and owner play no part here. Counts of 5, 2 and 2 give position 1, as an equal count
    // does not replace the earlier find.
    std::size_t best = end;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const item_t& entry = entries[i];
        if (entry.id == id && entry.is_identified() &&
            (best == end || entry.count() < entries[best].count())) {
            best = i;
        }
    }
    return best;
}

}  // namespace tavrin::data
