// The battle interface's item uses and throws: the release modes and the
// thrown-effect table, the usability and throw checks, the item-use runner
// with its identification flow, the throws from the bag and from the floor,
// their previews and the targeted uses.

#include <algorithm>
#include <limits>
#include <set>
#include <string>

#include "battle/io/battle_io.h"
#include "battle/presentation/act/actor_suborders.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/logic/action/eligibility.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/outcome/outcome.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/grid_geometry.h"
#include "battle/rules/shared/perception.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/screen_port.h"
#include "battle/state/system.h"
#include "gamedata/items/item_name.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/config.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {

namespace {

// The thrown effects by item kind, and the fallback.
constexpr std::int32_t thrown_fallback = 0x10000030;
// The five ids 0x10000031 to 0x10000035 are picked in thrown_effect_skill from the item record's
// kind and appearance; an item that matches none of them keeps the fallback 0x10000030.
constexpr std::int32_t thrown_kind6 = 0x10000034;
constexpr std::int32_t thrown_kind7 = 0x10000031;
constexpr std::int32_t thrown_kind8 = 0x10000032;
constexpr std::int32_t thrown_kind9 = 0x10000033;
constexpr std::int32_t thrown_type62 = 0x10000035;
// Passive kind 128: the stronger thrown effect (id + 0x30) where one exists.
constexpr std::int32_t stronger_throw_passive = 128;
// Added to the chosen effect id, so kind 6 with 0x10000034 looks for 0x10000064 and the fallback
// 0x10000030 looks for 0x10000060. The sum is only a candidate: when no row has that id, the plain
// effect is used.
constexpr std::int32_t stronger_throw_offset = 0x30;
// Byte 68 bit 7: throwable; byte 71 bit 2: throw-restricted.
constexpr std::uint8_t throwable_bit = 0x80;
// Tested on flags_d, while the throwable bit is tested on flags_a. A restricted entry can still be
// throwable: only the strict form of can_use_item rejects it, and the previews treat its throw as
// harmful.
constexpr std::uint8_t throw_restricted_bit = 0x04;
// Byte 85 bit 2 of the thrown-effect row: the throw is harmless.
constexpr std::uint8_t harmless_throw_bit = 0x04;
// Passive kind 29: only what the player sees counts in a throw preview.
constexpr std::int32_t seen_only_passive = 29;
// The use kinds of the sub-menus: appraisal, two items, one item.
constexpr std::int32_t appraisal_use = 1;
constexpr std::int32_t two_item_use = 3;
constexpr std::int32_t one_item_use = 6;
// btConfig cell 76: the chance that an appraisal identifies the whole bag.
constexpr std::int32_t appraise_all_cell = 76;
// The effect id of the row an appraisal of the whole bag uses.
constexpr std::int32_t appraise_all_effect = 0x23000009;
// Battle-text group 2 keys of the appraisal lines.
constexpr std::int32_t identified_key = 102;
constexpr std::int32_t appraised_all_key = 260;
// Placement kinds of floor items: a split stack, a thrown or dropped item.
constexpr std::int32_t split_placement = 1;
constexpr std::int32_t thrown_placement = 6;

// A missing record counts as not throwable, so callers may pass an entry's info unchecked and read
// it freely once this has returned true.
bool is_throwable(const info::unitinf_t* record) {
    return record != nullptr && (record->flags_a() & throwable_bit) != 0;
}

// Whether a target of a preview entry counts: with passive 29 only one the
// player sees.
bool seen_by(unit::player_unit_t& player, const unit::unit_t& target, bool seen_only) {
    // Without the restriction every target counts, hidden ones included, so sight is not even
    // asked for.
    if (!seen_only) {
        return true;
    }
    const unit::sight_t sight = player.sight();
    if (sight.unlimited) {
        return true;
    }
    // The room is that of the player's cell, not the target's. It goes into the view test together
    // with the sight radius, so both must come from the same player.
    const std::int32_t room =
        logic::room_of_cell(logic::floor_grid(*player.system), player.x, player.y);
    return logic::in_view(player, target, room, logic::view_record_t{sight.radius, false});
}

// The identified entries' log lines and footers, recorded into the act.
void attach_identification(logic::use_context_t& use, system_t& system,
                           const identified_set_t& set) {
    const battle_globals_t* globals = system.globals;
    // The lines are queued in the order identification_lines gives them: one for each entry, then
    // the whole-bag line if the roll succeeded. Each becomes its own suborder on the use, so this
    // has to run before the use is started.
    for (const std::u16string& line : identification_lines(set)) {
        use.pending_suborders.push_back(std::make_unique<act::show_log_t<4>>(
            basic_string_t<char16_t>(line.c_str()), std::shared_ptr<const bool>{}, globals));
    }
    // With no list of floor objects the log lines above are still kept; only the footers are left
    // out.
    if (system.lowers == nullptr) {
        return;
    }
    // Collecting the ids in a set keeps the footers free of duplicates: if the bag held three
    // entries of one id, a lying item of that id still gets one footer, because the loop below
    // runs over floor items and not over entries.
    std::set<std::int32_t> ids;
    for (const data::item_t& entry : set.entries) {
        ids.insert(entry.id);
    }
    for (const auto& listed : system.lowers->entries()) {
        const auto* item = dynamic_cast<const unit::litem_t*>(listed.object.get());
        if (item == nullptr || ids.count(item->item.id) == 0) {
            continue;
        }
        auto footer = std::make_unique<act::footer_so>();
        // The footer is tied to its floor item by serial, and its text is built from the lying
        // item's own record, not from the flagged copy in the set. Two lying items with the same
        // id therefore each get a footer with their own name.
        footer->unit = static_cast<gameid::UNIT_ID>(item->serial);
        footer->footer = basic_string_t<char16_t>(
            data::item_display_name(item->item, 0, 3, 8, 3, 8, false, false, false).c_str());
        use.pending_suborders.push_back(std::move(footer));
    }
}

}  // namespace

// All three conditions must hold together to block a release: a unique, cursed entry with a
// nonzero owner stays, while the same entry with owner 0, or a cursed one that is not unique, may
// go. An entry without a record is refused first.
bool is_releasable(const data::item_t& entry) {
    return entry.info != nullptr && !(entry.is_unique() && entry.is_cursed() && entry.owner != 0);
}

// Modes -1 to 2 are the only ones with a release row. For another value the callers get no id,
// look up no row and so refuse the throw or the preview before anything has changed.
std::optional<std::int32_t> release_skill_id(std::int32_t mode) {
    switch (mode) {
        case -1:
            return 0x1000002b;
        case 0:
            return 0x10000020;
        case 1:
            return 0x10000029;
        case 2:
            return 0x1000002a;
        default:
            return std::nullopt;
    }
}

// The id is chosen by item kind first, then raised for the passive, then looked up. A missing row
// falls back step by step: stronger effect, plain effect, fallback effect. The result is null only
// if the fallback row is missing too, and callers must check for that.
const info::skillinf_t* thrown_effect_skill(std::int32_t item_id, bool passive128) {
    std::int32_t chosen = thrown_fallback;
    const info::unitinf_t* record = info::find_unitinf(item_id);
    if (record != nullptr) {
        const std::int32_t type = record->appearance_id();
        switch (record->kind()) {
            case 6:
                chosen = thrown_kind6;
                break;
            case 7:
                chosen = thrown_kind7;
                break;
            case 8:
                chosen = thrown_kind8;
                break;
            case 9:
                chosen = thrown_kind9;
                break;
            case 10:
                if (type == 0x21000060 || type == 0x21000061) {
                    // The item's own row, taken as it is.
                    if (const info::skillinf_t* own = info::find_skillinf(item_id)) {
                        // This return skips the passive step below, so such an item never gets the
                        // stronger effect. If it has no row of its own, the id stays at the
                        // fallback and the passive applies as usual.
                        return own;
                    }
                } else if (type == 0x21000062) {
                    chosen = thrown_type62;
                } else if (type == 0x21000063) {
                    // Keeps the low 16 bits of the item id except bit 6, then sets that bit and
                    // the 0x10000000 prefix. An item id of 0x21000012 gives 0x0012 and then
                    // 0x10000052; one of 0x21000045 gives 0x0005 and then 0x10000045.
                    chosen = static_cast<std::int32_t>(
                        (static_cast<std::uint32_t>(item_id) & 0xffbfu) | 0x10000040u);
                }
                break;
            default:
                break;
        }
    }
    if (passive128) {
        if (const info::skillinf_t* stronger =
                info::find_skillinf(chosen + stronger_throw_offset)) {
            return stronger;
        }
    }
    if (const info::skillinf_t* row = info::find_skillinf(chosen)) {
        return row;
    }
    return info::find_skillinf(thrown_fallback);
}

std::vector<std::u16string> identification_lines(const identified_set_t& set) {
    std::vector<std::u16string> lines;
    for (const data::item_t& entry : set.entries) {
        bttext::message_t message(bttext::plain_text(identified_key, 0));
        message.set_item(entry);
        lines.push_back(message.str());
    }
    // The closing line depends on the roll alone, not on how many entries were added, so it also
    // appears when the chosen entry was the only one left to identify.
    if (set.success) {
        lines.push_back(bttext::plain_text(appraised_all_key, 0));
    }
    return lines;
}

// ---- checks

std::int32_t io_t::usable_count(std::int32_t index) {
    game_link_t* link = game();
    const data::item_t* entry = link != nullptr ? data::entry_at(link->bag(), index) : nullptr;
    // Only kinds 6 to 10 can be used here. The result is a state, not an amount: 0 when there is
    // nothing to use, 1 when the player can pay for the row, -1 when the item is there but cannot
    // be paid for.
    if (entry == nullptr || entry->info == nullptr || entry->kind() < 6 || entry->kind() > 10) {
        return 0;
    }
    const info::skillinf_t* row = info::find_skillinf(entry->id);
    const std::shared_ptr<unit::player_unit_t> pc = player();
    if (row == nullptr || pc == nullptr) {
        return 0;
    }
    const auto& entries = link->bag().entries;
    // The bag is searched for the id stored in the row, not for the id of the slot, so a row that
    // carries another id counts only if the bag holds that id as well.
    const bool held = std::any_of(entries.begin(), entries.end(),
                                  [row](const data::item_t& e) { return e.id == row->id(); });
    if (!held) {
        return 0;
    }
    return logic::can_pay_skill(*pc, *row) ? 1 : -1;
}

// Takes an entry instead of a bag index and does not look into the bag, so it also answers for an
// entry that lies elsewhere. Where usable_count tells 0 from -1, this gives false for both.
bool io_t::can_afford_item(const data::item_t* entry) {
    if (entry == nullptr || entry->info == nullptr || entry->kind() < 6 || entry->kind() > 10) {
        return false;
    }
    const info::skillinf_t* row = info::find_skillinf(entry->id);
    const std::shared_ptr<unit::player_unit_t> pc = player();
    return row != nullptr && pc != nullptr && logic::can_pay_skill(*pc, *row);
}

bool io_t::can_use_item(std::int32_t index, bool strict) {
    game_link_t* link = game();
    const data::item_t* entry = link != nullptr ? data::entry_at(link->bag(), index) : nullptr;
    // is_throwable also rules out a null record, which is why the strict test below can read
    // entry->info directly. Keep this order if the checks are rearranged.
    if (entry == nullptr || !is_releasable(*entry) || !is_throwable(entry->info)) {
        return false;
    }
    if (strict && (entry->info->flags_d() & throw_restricted_bit) != 0) {
        return false;
    }
    const std::shared_ptr<unit::player_unit_t> pc = player();
    return pc != nullptr && logic::can_use_items(*pc);
}

// Looser than can_use_item: it takes the entry itself and asks neither whether it is releasable
// nor whether its throws are restricted, only whether it is throwable and the player can use items
// now.
bool io_t::item_usable_by_player(const data::item_t* entry) {
    if (entry == nullptr || !is_throwable(entry->info)) {
        return false;
    }
    const std::shared_ptr<unit::player_unit_t> pc = player();
    return pc != nullptr && logic::can_use_items(*pc);
}

bool io_t::is_droppable(std::int32_t index) {
    game_link_t* link = game();
    const data::item_t* entry = link != nullptr ? data::entry_at(link->bag(), index) : nullptr;
    return entry != nullptr && is_releasable(*entry);
}

// ---- the item-use runner

std::int32_t io_t::run_item_use(logic::use_context_t& use, const data::item_t& used,
                                camp::node_t* ctx, const data::item_t* first,
                                const data::item_t* second) {
    const std::shared_ptr<unit::player_unit_t> pc = player();
    if (pc == nullptr) {
        return camp::result::refused;
    }
    game_link_t* link = game();
    // Unique items, items without a record and uses whose needed entries were not passed skip
    // every branch here and go to start_use as a plain use. A one-item use and an appraisal read
    // only `second`; a two-item use needs both, handed on in that order.
    if (used.info != nullptr && !used.is_unique()) {
        const std::int32_t use_kind = used.info->use_kind();
        if (use_kind == one_item_use && second != nullptr) {
            screen_.add_completion_step(use, one_item_use, {*second});
        } else if (use_kind == two_item_use && first != nullptr && second != nullptr) {
            screen_.add_completion_step(use, two_item_use, {*first, *second});
        } else if (use_kind == appraisal_use && second != nullptr && link != nullptr) {
            identified_set_t set;
            // (a) The chosen entry's kind.
            identify_kind(second->id);
            data::item_t chosen = *second;
            // The flags are set on a copy that serves the log lines; marking the kind as known is
            // the work of identify_kind above. Clearing one bit while setting the other keeps the
            // copy from being identified and unidentified at once.
            chosen.flags = (chosen.flags & ~data::item_unidentified) | data::item_identified;
            set.entries.push_back(chosen);
            // (b) One roll on the dungeon record's generator.
            const double chance = config::get_double(appraise_all_cell, 0.0);
            data::dungeon_state_t& dungeon = link->dungeon_for_change();
            dungeon.value_c = 0;
            // The generator is rebuilt from the stored state, rolled once and written back,
            // whatever the roll gives. Without the write-back the next user of slot 1 would start
            // from the same state and get the same roll again.
            Xorshift::xorshift_t<32> generator(dungeon.generator(1));
            set.success = chance_with(generator, chance);
            dungeon.generator(1) = generator.state();
            // (c) The rest of the bag.
            if (set.success) {
                // Entries are looked at as they are now: an id identified by an
                // earlier entry is skipped.
                for (std::size_t i = 0; i < link->bag().entries.size(); ++i) {
                    // Taken by value, so the copy that goes into the set is built from the entry
                    // as it stood before identify_kind ran for its id.
                    const data::item_t entry = link->bag().entries[i];
                    if (entry.id == 0) {
                        set.entries.push_back(entry);
                        continue;
                    }
                    if (entry.is_identified()) {
                        continue;
                    }
                    identify_kind(entry.id);
                    data::item_t known = entry;
                    known.flags = (known.flags & ~data::item_unidentified) | data::item_identified;
                    set.entries.push_back(known);
                }
                // The row that is shown wins over the plain skill row, and the same choice is made
                // again below when the pointer is swapped. The effect is changed on a copy because
                // the table's row is shared: writing into it would change later appraisals too.
                const info::skillinf_t& base =
                    use.shown_skill != nullptr ? *use.shown_skill : *use.skill;
                auto copy = std::make_shared<info::skillinf_t>(base);
                copy->set_i32_at(8, appraise_all_effect);
                // The copy stays with the battle for the rest of it.
                screen_.cloned_skill_rows.push_back(copy);
                if (use.shown_skill != nullptr) {
                    // The use holds only a raw pointer. The copy's owner is the list it was pushed
                    // to; with the local shared pointer alone it would be freed at the end of this
                    // block, before the use is started.
                    use.shown_skill = copy.get();
                } else {
                    use.skill = copy.get();
                }
            }
            // (d)
            attach_identification(use, system_, set);
        }
    }
    // The completion step, the queued suborders and the swapped row are all part of `use` by now,
    // so they have to be filled in before this hand-over.
    screen_.start_use(*pc, ctx, use);
    return camp::result::accepted;
}

std::int32_t io_t::use_item(std::int32_t index, camp::node_t* ctx, const data::item_t* target,
                            const data::item_t* target_entry) {
    game_link_t* link = game();
    const data::item_t* entry = link != nullptr ? data::entry_at(link->bag(), index) : nullptr;
    if (entry == nullptr) {
        return camp::result::refused;
    }
    // From here on the run works with its own copy of the entry, so it does not lean on the bag's
    // record while an appraisal is identifying entries in that same bag.
    const data::item_t used = *entry;
    const info::skillinf_t* row = info::find_skillinf(used.id);
    if (row == nullptr || player() == nullptr) {
        return camp::result::refused;
    }
    logic::use_context_t use(index, *row, 0);
    // The two optional entries arrive as `first` and `second`. An item that needs a single chosen
    // entry must therefore be given it as target_entry, not as target.
    return run_item_use(use, used, ctx, target, target_entry);
}

std::int32_t io_t::use_skill_item(const data::item_t* floor_item, camp::node_t* ctx,
                                  const data::item_t* target, const data::item_t* target_entry) {
    if (floor_item == nullptr) {
        return camp::result::refused;
    }
    const std::shared_ptr<unit::player_unit_t> pc = player();
    // The caller's entry only says what to look for. The item has to be found under the player at
    // this moment, so an entry from a menu that is out of date ends in a refusal.
    const std::shared_ptr<unit::litem_t> item = floor_item_under_player(*floor_item);
    const info::skillinf_t* row = info::find_skillinf(floor_item->id);
    if (pc == nullptr || item == nullptr || row == nullptr || !logic::can_pay_skill(*pc, *row)) {
        return camp::result::refused;
    }
    // Read from the lying item that was found, not from the caller's entry, so the use kind is
    // that of the object really being used.
    const data::item_t used = item->item;
    logic::use_context_t use(item, *row, 0);
    return run_item_use(use, used, ctx, target, target_entry);
}

// ---- targeted uses and actions on entries

std::int32_t io_t::use_skill_ex(const info::skillinf_t* skill, std::int32_t unit,
                                camp::node_t* ctx) {
    const std::shared_ptr<unit::player_unit_t> pc = player();
    if (skill == nullptr || pc == nullptr) {
        return camp::result::refused;
    }
    // The skill is used for itself, with no item behind it: the object reference is empty and only
    // the target unit is given.
    logic::use_context_t use(*skill, unit, std::weak_ptr<unit::object_t>{}, false);
    screen_.start_targeted_use(*pc, logic::pc_kind27_flag(*pc), ctx, use);
    return camp::result::accepted;
}

std::int32_t io_t::use_item_on_unit(std::int32_t index, std::int32_t target, camp::node_t* ctx) {
    game_link_t* link = game();
    const data::item_t* entry = link != nullptr ? data::entry_at(link->bag(), index) : nullptr;
    const std::shared_ptr<unit::player_unit_t> pc = player();
    if (entry == nullptr || pc == nullptr) {
        return camp::result::refused;
    }
    const info::skillinf_t* row = info::find_skillinf(entry->id);
    if (row == nullptr) {
        return camp::result::refused;
    }
    // Targeted uses build the context with the unit and go straight to start_targeted_use. They do
    // not pass through run_item_use, so no completion step or identification is added here.
    logic::use_context_t use(index, *row, target);
    screen_.start_targeted_use(*pc, logic::pc_kind27_flag(*pc), ctx, use);
    return camp::result::accepted;
}

std::int32_t io_t::use_skill_item_ex(const data::item_t* floor_item, std::int32_t target,
                                     camp::node_t* ctx) {
    if (floor_item == nullptr) {
        return camp::result::refused;
    }
    const std::shared_ptr<unit::player_unit_t> pc = player();
    const std::shared_ptr<unit::litem_t> item = floor_item_under_player(*floor_item);
    const info::skillinf_t* row = info::find_skillinf(floor_item->id);
    // The cost is checked here, before a context exists, so a use the player cannot pay for is
    // refused without side effects.
    if (pc == nullptr || item == nullptr || row == nullptr || !logic::can_pay_skill(*pc, *row)) {
        return camp::result::refused;
    }
    logic::use_context_t use(item, *row, target);
    screen_.start_targeted_use(*pc, logic::pc_kind27_flag(*pc), ctx, use);
    return camp::result::accepted;
}

std::int32_t io_t::use_bag_item(const info::skillinf_t* skill, std::int32_t index,
                                camp::node_t* ctx) {
    game_link_t* link = game();
    const data::item_t* entry = link != nullptr ? data::entry_at(link->bag(), index) : nullptr;
    const std::shared_ptr<unit::player_unit_t> pc = player();
    if (skill == nullptr || entry == nullptr || pc == nullptr) {
        return camp::result::refused;
    }
    logic::use_context_t use(*skill, 0, std::weak_ptr<unit::object_t>{}, false);
    // The given skill acts on a bag entry, so the row comes from the caller and not from the
    // entry. Both the id and the index are recorded, which tells this slot apart from another one
    // holding the same item.
    use.target_item_id = entry->id;
    use.target_bag_index = index;
    screen_.start_use(*pc, ctx, use);
    return camp::result::accepted;
}

// ---- throws

bool io_t::start_throw(unit::player_unit_t& player, const std::shared_ptr<unit::litem_t>& item,
                       const info::skillinf_t& release, const info::skillinf_t& effect,
                       camp::node_t* ctx) {
    // The throw starts from an item that already lies on the floor: use_reserved_item places it
    // first, and area_query finds it or splits it off. The release row is the skill being used,
    // the effect row what the thrown item does.
    logic::use_context_t use = logic::use_context_t::from_floor_item(item, release, &effect, {});
    return screen_.start_use(player, ctx, use);
}

std::int32_t io_t::use_reserved_item(std::int32_t index, camp::node_t* ctx, std::int32_t mode) {
    // 1. Prepare.
    const std::optional<std::int32_t> release_id = release_skill_id(mode);
    const info::skillinf_t* release =
        release_id.has_value() ? info::find_skillinf(*release_id) : nullptr;
    const std::shared_ptr<unit::player_unit_t> pc = player();
    game_link_t* link = game();
    if (release == nullptr || pc == nullptr || link == nullptr) {
        return camp::result::refused;
    }
    const data::item_t* entry = data::entry_at(link->bag(), index);
    // can_erase answers 0 when the entry may leave the bag. The index is converted only after
    // entry_at has accepted it, so a negative index does not turn into a huge position.
    if (entry == nullptr || link->bag().can_erase(static_cast<std::size_t>(index)) != 0 ||
        entry->info == nullptr || !is_throwable(entry->info)) {
        return camp::result::refused;
    }
    const info::skillinf_t* effect =
        thrown_effect_skill(entry->id, pc->has_passive(stronger_throw_passive));
    if (effect == nullptr) {
        return camp::result::refused;
    }
    // 3. The thrown piece: one of a stack, unworn. The floor item is made
    // before the bag changes, so that a failed placement leaves the bag as
    // it was.
    data::item_t piece = *entry;
    // A unique item goes as a whole and loses its owner. Other items are cut down to one piece: a
    // stack of 12 gives min(12, 1) = 1, and the other 11 stay in the bag.
    if (piece.is_unique()) {
        piece.owner = 0;
    } else {
        piece.stack = std::min(piece.stack, 1);
    }
    const placed_lower_t placed =
        system_.add_floor_item(piece.info, {pc->x, pc->y}, thrown_placement, piece, nullptr);
    const auto item = std::dynamic_pointer_cast<unit::litem_t>(placed.object);
    if (item == nullptr) {
        return camp::result::refused;
    }
    // 2. Off the wearer first.
    const std::size_t position = static_cast<std::size_t>(index);
    // The entry must be taken off while it still has its place in the bag; after erase_one the
    // same position may hold a different entry. The refresh follows only when something really was
    // unequipped.
    if (entry->is_worn() && link->bag().can_unequip(position) == 0) {
        link->bag_for_change().unequip(position);
        refresh_after_equipment(false);
    }
    // 4.
    link->bag_for_change().erase_one(position, false);
    // The piece was placed on the player's own cell, so its actor is hidden at once, without a
    // fade, before the throw is started. Without an interface there is nothing to hide and the
    // throw goes on.
    if (Interface::interface_t* facade = system_.interface_view) {
        facade->container()->push(facade->hide_actor(static_cast<Interface::unit_t>(item->serial),
                                                     {}, Interface::fade_timing_t::at_once(true),
                                                     Interface::fade_timing_t::at_once(true), -1,
                                                     0.0));
    }
    // 5.
    start_throw(*pc, item, *release, *effect, ctx);
    return camp::result::accepted;
}

std::int32_t io_t::area_query(const data::item_t* floor_item, bool* keep_menu, camp::node_t* ctx,
                              std::int32_t mode) {
    const std::optional<std::int32_t> release_id = release_skill_id(mode);
    const info::skillinf_t* release =
        release_id.has_value() ? info::find_skillinf(*release_id) : nullptr;
    const std::shared_ptr<unit::player_unit_t> pc = player();
    if (release == nullptr || pc == nullptr || floor_item == nullptr || system_.lowers == nullptr) {
        return camp::result::refused;
    }
    const bool stronger = pc->has_passive(stronger_throw_passive);
    // Walks the objects under the player's area and throws the first one that fits. An object that
    // fails a check is passed over, so a refusal comes only when none of them could be thrown.
    for (const auto& object : system_.lowers->objects_in_rect(pc->area())) {
        auto lying = std::dynamic_pointer_cast<unit::litem_t>(object);
        if (lying == nullptr || lying->item.id != floor_item->id ||
            !is_throwable(lying->item.info)) {
            continue;
        }
        const info::skillinf_t* effect = thrown_effect_skill(lying->item.id, stronger);
        if (effect == nullptr) {
            continue;
        }
        std::shared_ptr<unit::litem_t> thrown = lying;
        // A lying stack of 5 becomes one new item of 1 and a stack of 4 that stays. A unique item
        // or a single piece needs no split and is itself the thrown object.
        if (!lying->item.is_unique() && lying->item.stack >= 2) {
            // A lying stack gives one piece; it is lowered only once the
            // piece exists.
            data::item_t piece = lying->item;
            piece.stack = 1;
            const placed_lower_t placed = system_.add_floor_item(piece.info, {lying->x, lying->y},
                                                                 split_placement, piece, nullptr);
            thrown = std::dynamic_pointer_cast<unit::litem_t>(placed.object);
            if (thrown == nullptr) {
                continue;
            }
            --lying->item.stack;
            if (Interface::interface_t* facade = system_.interface_view) {
                facade->container()->push(
                    facade->hide_actor(static_cast<Interface::unit_t>(thrown->serial), {},
                                       Interface::fade_timing_t::at_once(true),
                                       Interface::fade_timing_t::at_once(true), -1, 0.0));
            }
        }
        start_throw(*pc, thrown, *release, *effect, ctx);
        // Cleared only once a throw has been started; on a refusal the caller's value stays as it
        // was. The pointer may be null.
        if (keep_menu != nullptr) {
            *keep_menu = false;
        }
        return camp::result::accepted;
    }
    return camp::result::refused;
}

// ---- previews

namespace {

// What both throw previews look at: the thrown effect of bag entry `index`
// under release `mode` and whether the entry restricts throws; nothing when
// such a throw could not start.
struct throw_preview_t {
    const info::skillinf_t* effect = nullptr;
    bool restricted = false;
};

std::optional<throw_preview_t> throw_preview_of(std::int32_t index, std::int32_t mode,
                                                const unit::player_unit_t* pc, game_link_t* link) {
    const std::optional<std::int32_t> release_id = release_skill_id(mode);
    // The release row only has to exist; the preview itself is made from the effect row alone.
    if (!release_id.has_value() || info::find_skillinf(*release_id) == nullptr || pc == nullptr ||
        link == nullptr) {
        return std::nullopt;
    }
    const data::item_t* entry = data::entry_at(link->bag(), index);
    if (entry == nullptr || link->bag().can_erase(static_cast<std::size_t>(index)) != 0) {
        return std::nullopt;
    }
    const info::skillinf_t* effect =
        thrown_effect_skill(entry->id, pc->has_passive(stronger_throw_passive));
    if (effect == nullptr) {
        return std::nullopt;
    }
    // An entry without a record counts as unrestricted, so the flag is read only when there is a
    // record to read it from.
    return throw_preview_t{
        effect, entry->info != nullptr && (entry->info->flags_d() & throw_restricted_bit) != 0};
}

}  // namespace

// True means that the throw would reach no ally that counts; false means either that it would, or
// that no preview could be made. Callers cannot tell these two apart.
bool io_t::preview_throw(std::int32_t index, std::int32_t mode) {
    const std::shared_ptr<unit::player_unit_t> pc = player();
    const std::optional<throw_preview_t> subject = throw_preview_of(index, mode, pc.get(), game());
    if (!subject.has_value()) {
        return false;
    }
    const info::skillinf_t* effect = subject->effect;
    const bool restricted = subject->restricted;
    // A harmless effect needs no look at its targets, but a restricted entry loses this shortcut
    // and is checked like a harmful one.
    if ((effect->flags_f() & harmless_throw_bit) != 0 && !restricted) {
        return true;
    }
    const logic::skill_outcome_t preview = logic::preview_skill_outcome(*effect, *pc, pc->dir);
    if (preview.entries.empty()) {
        return true;
    }
    std::vector<const logic::outcome_entry_t*> looked_at;
    if (mode == 0) {
        // The entry nearest the player; the earlier one wins a tie.
        const logic::outcome_entry_t* nearest = nullptr;
        std::int32_t best = std::numeric_limits<std::int32_t>::max();
        for (const logic::outcome_entry_t& e : preview.entries) {
            // With distances 3, 1 and 1 the second entry is kept, since the third is not strictly
            // smaller. The other modes look at every entry, so an ally further along matters only
            // there.
            const std::int32_t d = battle::footprint_distance(e.rect, pc->area());
            if (d < best) {
                best = d;
                nearest = &e;
            }
        }
        looked_at.push_back(nearest);
    } else {
        for (const logic::outcome_entry_t& e : preview.entries) {
            looked_at.push_back(&e);
        }
    }
    const bool seen_only = pc->has_passive(seen_only_passive);
    for (const logic::outcome_entry_t* e : looked_at) {
        for (const auto& target : e->targets) {
            // Without the passive even an unseen ally makes the answer false; with it, allies out
            // of view are ignored.
            if (target != nullptr && target->side.ally != 0 && seen_by(*pc, *target, seen_only)) {
                return false;
            }
        }
    }
    return true;
}

// The counterpart of preview_throw: true means that the throw would reach someone it suits, a
// visible foe for a harmful throw or an ally for a harmless one. All entries are searched in every
// mode, and an empty preview gives false.
bool io_t::preview_throw2(std::int32_t index, std::int32_t mode) {
    const std::shared_ptr<unit::player_unit_t> pc = player();
    const std::optional<throw_preview_t> subject = throw_preview_of(index, mode, pc.get(), game());
    if (!subject.has_value()) {
        return false;
    }
    const info::skillinf_t* effect = subject->effect;
    const bool restricted = subject->restricted;
    const logic::skill_outcome_t preview = logic::preview_skill_outcome(*effect, *pc, pc->dir);
    const bool seen_only = pc->has_passive(seen_only_passive);
    // Being restricted outweighs the harmless bit: a harmless effect on a restricted entry is
    // matched against foes, not allies.
    const bool harmful = (effect->flags_f() & harmless_throw_bit) == 0 || restricted;
    for (const logic::outcome_entry_t& e : preview.entries) {
        for (const auto& target : e.targets) {
            if (target == nullptr) {
                continue;
            }
            if (harmful) {
                // Foes count only when seen, whether or not the player has the passive, and a
                // target marked as both foe and ally is left out. For allies in the branch below,
                // sight matters only with the passive.
                if (target->side.foe != 0 && target->side.ally == 0 &&
                    seen_by(*pc, *target, true)) {
                    return true;
                }
            } else if (target->side.ally != 0 && seen_by(*pc, *target, seen_only)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace tavrin::battle
