// The battle interface's queries: where the menus run, the player's gauges
// and stats, the valets, the skill and bonus lists, the description texts,
// deviltries and skills.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "battle/io/battle_io.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/logic/action/eligibility.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/range/range_request.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/kinds/player_forms.h"
#include "battle/rules/unit/kinds/player_resources.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/state/data/floor_settings.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/screen_port.h"
#include "battle/state/system.h"
#include "gamedata/io/camp_io.h"
#include "gamedata/items/passives.h"
#include "gamedata/sections/level_exp.h"
#include "gamedata/sections/status_record.h"
#include "gamedata/sections/valet_sections.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/item_list.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/tables/tables.h"
#include "platform/format.h"
#include "tlib/fld_lookup.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {

namespace {

// Integer variables: the current player id and the maximum MP.
constexpr std::size_t player_id_variable = 0;
// An index, so the variable exists only when the link holds at least 15 integer variables;
// player_mp tests this before reading.
constexpr std::size_t max_mp_variable = 14;
// Battle-text groups: names and descriptions, the basic attacks' forms.
constexpr std::int32_t io_name_group = 1;
constexpr std::int32_t attack_form_group = 8;
// The group-1 key of the deviltry DP text.
constexpr std::int32_t deviltry_text_key = 137;
// The skill type of summons and its parameter that needs the party
// snapshot.
constexpr std::int32_t summon_type = 55;
constexpr std::int32_t party_summon_parameter = 0x220000fb;
// The skill that needs a player.
constexpr std::int32_t player_only_skill = 0x1000002c;
// The skill type whose fourth description string names a present valet.
constexpr std::int32_t valet_skill_type = 75;
// Byte 84 bit 7: an attack skill.
constexpr std::uint8_t attack_bit = 0x80;
// Byte 71 bit 3: an object the menus pass over.
constexpr std::uint8_t passed_over_bit = 0x08;

// {current, maximum} of a stored value clamped as MP is: the maximum when
// above it, 0 when negative.
std::int32_t clamp_gauge(std::int32_t value, std::int32_t maximum) {
    // With a maximum of 100, 120 gives 100 and -5 gives 0. The upper bound is tested first, so a
    // value above a negative maximum returns that maximum, not 0.
    if (value > maximum) {
        return maximum;
    }
    return value < 0 ? 0 : value;
}

// An attack request: an attack skill that is the player's basic attack.
bool is_attack_request(const info::skillinf_t& skill, const unit::player_unit_t& player) {
    // Both conditions must hold: another skill with the attack bit is handled as an ordinary skill
    // by can_use_skill and use_skill.
    return (skill.flags_e() & attack_bit) != 0 && skill.id() == player.basic_attack().skill_id;
}

}  // namespace

io_t::io_t(system_t& system, screen_t& screen, io_options_t options)
    : system_(system), screen_(screen), options_(std::move(options)) {}

io_t::~io_t() = default;

game_link_t* io_t::game() const {
    return system_.game();
}

std::shared_ptr<unit::player_unit_t> io_t::player() const {
    // Looked up anew on each call and possibly null, so the methods here test the result before
    // using it.
    return system_.get_player();
}

// ---- slots 1 to 11

camp::floor_objects_t io_t::objects_at_player() {
    camp::floor_objects_t out;
    const std::shared_ptr<unit::player_unit_t> pc = player();
    if (pc == nullptr || system_.lowers == nullptr) {
        return out;
    }
    system_.lowers->find_in_area(pc->area(), [&out](unit::lower_t& object) {
        const info::unitinf_t* record = object.record;
        // Tested before the object's type, so the bit also keeps items and traps out of the
        // result. An object without a record passes this test.
        if (record != nullptr && (record->flags_d() & passed_over_bit) != 0) {
            return false;
        }
        if (auto* item = dynamic_cast<unit::litem_t*>(&object)) {
            out.items.push_back(item->item);
        } else if (auto* trap = dynamic_cast<unit::ltrap_t*>(&object)) {
            // A hidden trap is dropped for good here: its branch is already taken, so the test on
            // the record's kind below is not reached.
            if (!trap->hidden) {
                out.records.push_back(record);
            }
        } else if (record != nullptr && (record->kind() == 5 || record->kind() == 3)) {
            out.records.push_back(record);
        }
        // The walk never stops early.
        return false;
    });
    return out;
}

bool io_t::menu_available() {
    // The menus run as long as the floor settings carry no loss entry.
    return system_.floor_settings.loss == nullptr;
}

bool io_t::player_has_passive37() {
    const std::shared_ptr<unit::player_unit_t> pc = player();
    return pc != nullptr && pc->has_passive(37);
}

bool io_t::inf_flag() {
    // The answer comes from an optional callback; without one it is false.
    return options_.inf_flag ? options_.inf_flag() : false;
}

bool io_t::menus_unlocked() {
    const bool override_set =
        system_.globals != nullptr && system_.globals->kept.debug_save_override;
    // The override wins: when it is set, the menus stay unlocked even while saving is disabled.
    return override_set || !system_.save_disabled;
}

std::int32_t io_t::floor_serial() {
    // Without a floor view the result is 0, which a caller cannot tell from a floor whose id is 0.
    return system_.floor_state_view != nullptr ? system_.floor_state_view->floor_id : 0;
}

void* io_t::interface_value() {
    return system_.interface_view != nullptr ? system_.interface_view->scene() : nullptr;
}

void* io_t::interface() {
    return system_.interface_view;
}

// ---- slots 12 to 20

camp::value_pair_t<double> io_t::player_hp() {
    const std::shared_ptr<unit::player_unit_t> pc = player();
    if (pc != nullptr) {
        // With a maximum of 40, a raw value of 0.5 gives {0, 40}, 25 gives {25, 40} and 50 gives
        // {40, 40}.
        const double maximum = pc->max_hp();
        const double raw = pc->raw_hp();
        // Below 1 (or not a number) the player is down.
        const double current = !(raw >= 1.0) ? 0.0 : std::min(raw, maximum);
        return {current, maximum};
    }
    game_link_t* link = game();
    // With no player unit, the stored HP is reported as the maximum beside a current value of 0,
    // with negative values raised to 0.
    const double stored = link != nullptr ? link->status().hp : 0.0;
    return {0.0, stored < 0.0 ? 0.0 : stored};
}

camp::value_pair_t<std::int32_t> io_t::player_mp() {
    game_link_t* link = game();
    if (link == nullptr) {
        return {};
    }
    // The count is checked first because a link may hold fewer variables; the maximum is then 0.
    const std::int32_t m =
        link->int_value_count() > max_mp_variable ? link->int_value(max_mp_variable) : 0;
    const std::int32_t mp = link->status().mp;
    if (player() != nullptr) {
        // A maximum of 80 and a stored 95 give {80, 80}; the stored value itself is left
        // unchanged.
        return {clamp_gauge(mp, m), m};
    }
    // With no player unit the second number is the stored MP, not the maximum. Raising the bound
    // to at least 0 keeps a negative variable from becoming the result: m of -5 and MP of 10 give
    // {0, 0}.
    return {0, clamp_gauge(mp, std::max(m, 0))};
}

camp::value_pair_t<std::int32_t> io_t::player_hunger() {
    game_link_t* link = game();
    if (link == nullptr) {
        return {};
    }
    const std::int32_t hunger = link->status().hunger();
    if (player() != nullptr) {
        // The maximum is computed from the system here, unlike that of MP, which is read from a
        // variable.
        const std::int32_t m = unit::get_player_max_hunger(system_);
        return {clamp_gauge(hunger, m), m};
    }
    // No maximum is worked out on this path, so the stored hunger goes out unclamped.
    return {0, hunger};
}

info::stat_block_t io_t::player_base_stats() {
    if (const std::shared_ptr<unit::player_unit_t> pc = player()) {
        return pc->base_stats();
    }
    game_link_t* link = game();
    // Falls back to id 0 when there is no link or it holds no variables; unit_stats then gives an
    // empty block if no record has that id.
    const std::int32_t id =
        link != nullptr && link->int_value_count() > 0 ? link->int_value(player_id_variable) : 0;
    return unit_stats(id);
}

// ---- slots 21 to 24

std::vector<std::int32_t> io_t::floor_valet_ids() {
    std::vector<std::int32_t> ids;
    for (const auto& [serial, unit] : system_.units) {
        // The side bit is tested before the cast, so a valet unit without the valet ally bit is
        // left out.
        if (unit == nullptr || (unit->side.ally & unit::side_t::ally_valet) == 0) {
            continue;
        }
        if (const auto* valet = dynamic_cast<const unit::valet_unit_t*>(unit.get())) {
            ids.push_back(valet->valet_id());
        }
    }
    return ids;
}

std::int32_t io_t::floor_valet_count() {
    return static_cast<std::int32_t>(floor_valet_ids().size());
}

std::vector<camp::valet_presence_t> io_t::present_valet_records() {
    std::vector<camp::valet_presence_t> rows;
    game_link_t* link = game();
    if (link == nullptr) {
        return rows;
    }
    // Goes through the link's valets, not the units on the floor, so a valet who is absent from
    // the floor still gets a row.
    for (const std::int32_t id : link->valet_ids()) {
        const data::valet_record_t* record = link->valet_record(id);
        std::int32_t word = 0;
        if (record != nullptr) {
            // The stored value's packed form: id, four youkon words, the
            // command byte, then the level record, whose first word lies at
            // byte 21. Read unaligned, as the stored form is.
            unsigned char image[21 + sizeof(std::int32_t)] = {};
            // The offsets follow from the field sizes: 4 bytes of id, 16 of youkon words and 1
            // command byte make 21, so the word read back is the first four bytes of the level.
            // Changing a field's size means changing the offsets too.
            std::memcpy(image, &record->unit_id, 4);
            std::memcpy(image + 4, record->youkon.data(), 16);
            image[20] = record->command;
            std::memcpy(image + 21, &record->level.level, 4);
            std::memcpy(&word, image + 21, sizeof word);
        }
        // A valet without a record is still listed, with a word of 0; presence is asked for
        // separately.
        rows.push_back({id, word, system_.is_unit_present(id, true)});
    }
    return rows;
}

bool io_t::is_unit_present(std::int32_t unit) {
    return system_.is_unit_present(unit, true);
}

// ---- slots 27 to 30

std::vector<info::skill_entry_t> io_t::skill_list() {
    const std::shared_ptr<unit::player_unit_t> pc = player();
    if (pc == nullptr) {
        return {};
    }
    // A local list, so the party bonus call below works on this result alone. It is built anew on
    // each call, unlike party_bonus_list, which is kept.
    std::vector<info::skill_entry_t> skills = pc->usable_skills().candidates;
    game_link_t* link = game();
    const std::int32_t level = link != nullptr ? link->player_best_level() : 0;
    data::party_bonus_passives(skills, data::party_bonus_kind_146, level, 1);
    return skills;
}

std::vector<info::skill_entry_t> io_t::deviltry_list() {
    if (player() == nullptr) {
        return {};
    }
    const info::deviltry_index_t* index = system_.deviltry_for_party();
    // No index for the party means an empty list, not an error.
    return index != nullptr ? index->entries() : std::vector<info::skill_entry_t>{};
}

std::vector<info::skill_entry_t> io_t::party_bonus_list() {
    game_link_t* link = game();
    const std::int32_t level = link != nullptr ? link->player_best_level() : 0;
    // Kept for the level alone: a changed party at the same level keeps
    // the list.
    if (level != system_.party_bonus_level) {
        system_.party_bonus_level = level;
        // The kept list must be emptied before it is filled for the new level, or entries of the
        // old level could stay in it. The return below hands out a copy, so callers cannot alter
        // the kept one.
        system_.party_bonus_list.clear();
        data::party_bonus_passives(system_.party_bonus_list, data::party_bonus_kind, level, 0);
    }
    return system_.party_bonus_list;
}

data::party_bonus_table_t io_t::party_bonus_table() {
    game_link_t* link = game();
    const std::int32_t level = link != nullptr ? link->player_best_level() : 0;
    // This table has its own stored level. If it shared the one of party_bonus_list, whichever was
    // asked first after a level change would leave the other stale.
    if (level != system_.party_bonus_table_level) {
        system_.party_bonus_table_level = level;
        system_.party_bonus_table = {};
        data::build_party_bonus_table(system_.party_bonus_table, level);
    }
    return system_.party_bonus_table;
}

// ---- slots 34 to 42

basic_string_t<char16_t> io_t::description_text(std::int32_t id, const info::skillinf_t* skill) {
    // 1. The player's form of an attack skill.
    if (skill != nullptr && (skill->flags_e() & attack_bit) != 0) {
        if (const std::shared_ptr<unit::player_unit_t> pc = player()) {
            const logic::range_request_t form = pc->own_basic_attack_request();
            // The request's last byte marks the default form.
            if (form.mark_b == 0) {
                // A form without a text is no failure: the search goes on with the strings stored
                // under the id itself.
                if (const bttext::text_t* text = bttext::find(attack_form_group, form.range_id)) {
                    return text->wide();
                }
            }
        }
    }
    const bttext::group_t* group = bttext::find_group(io_name_group);
    if (group == nullptr) {
        return {};
    }
    // From here on the id alone decides; the skill pointer served only the attack form above.
    const auto found = group->lists.find(id);
    if (found == group->lists.end()) {
        return {};
    }
    const std::vector<bttext::text_t>& strings = found->second;
    // 2. The valet form of a type-75 skill whose valet stands on the floor.
    if (strings.size() >= 4 && !strings[3].wide().empty()) {
        // The same id serves twice: as the skill whose type is checked and as the valet looked for
        // on the floor. If that valet is not there, the ordinary description is used.
        const info::skillinf_t* row = info::find_skillinf(id);
        if (row != nullptr && row->kind() == valet_skill_type) {
            for (const auto& [serial, unit] : system_.units) {
                // Needs no null test of its own, since a dynamic_cast of a null pointer gives
                // null.
                const auto* valet = dynamic_cast<const unit::valet_unit_t*>(unit.get());
                if (valet != nullptr && valet->valet_id() == id) {
                    return strings[3].wide();
                }
            }
        }
    }
    // 3.
    return strings.size() >= 2 ? strings[1].wide() : basic_string_t<char16_t>{};
}

bool io_t::can_use_deviltry(const info::deviltryinf_t* record) {
    const std::shared_ptr<unit::player_unit_t> pc = player();
    // Kept as built: a player who cannot use skills cannot use a deviltry either.
    if (record == nullptr || pc == nullptr || !logic::can_use_skills(*pc)) {
        return false;
    }
    const info::deviltry_index_t* index = system_.deviltry_for_party();
    if (index == nullptr) {
        return false;
    }
    for (const info::skill_entry_t& entry : index->entries()) {
        if (entry.entry.skill_id() == record->id()) {
            // The first entry with a matching id settles the answer; its flag says whether it can
            // be used.
            return entry.flag != 0;
        }
    }
    return false;
}

std::int32_t io_t::use_deviltry(const info::deviltryinf_t* record, camp::node_t* ctx) {
    const std::shared_ptr<unit::player_unit_t> pc = player();
    if (record == nullptr || pc == nullptr) {
        return camp::result::refused;
    }
    // Eligibility is not tested here, as can_use_deviltry answers that; this method refuses only
    // when the record, the player or the skill row is missing.
    const info::skillinf_t* skill = info::find_skillinf(record->skill_id());
    if (skill == nullptr) {
        return camp::result::refused;
    }
    // The empty weak pointer means that no object is handed over with the use.
    logic::use_context_t use(*skill, 0, std::weak_ptr<unit::object_t>{}, false);
    screen_.start_use(*pc, ctx, use);
    return camp::result::accepted;
}

basic_string_t<char16_t> io_t::dungeon_description_text(std::int32_t id) {
    const info::deviltryinf_t* row = fld::lower_bound_by_id(info::tables().deviltry, id);
    // The search gives the first row not below the id, so a gap lands on the next row: with ids 10
    // and 20, asking for 15 finds 20, which is rejected. The end must be tested first because it
    // cannot be read.
    if (row == info::tables().deviltry.end() || row->id() != id) {
        return {};
    }
    const std::uint16_t value = row->u16_at(8);
    if (value == 0) {
        return {};
    }
    const bttext::text_t* format = bttext::find_indexed(io_name_group, deviltry_text_key, 1);
    // A missing text becomes an empty pattern, so the formatter always receives a valid string.
    const std::u16string pattern(format != nullptr ? format->wide().view() : std::u16string_view{});
    // The format comes from the texts: the formatter takes exactly the one
    // number it is given and reports anything else in the text.
    char16_t buffer[256];
    if (platform::format_to(buffer, std::size(buffer), pattern.c_str(),
                            static_cast<std::int32_t>(value)) < 0) {
        // After a failed format the buffer's content is not used; emptying it leaves a result of
        // just the two spaces added below.
        buffer[0] = u'\0';
    }
    std::u16string text(buffer);
    text += u"  ";
    return basic_string_t<char16_t>(text.c_str());
}

bool io_t::can_use_skill(const info::skillinf_t* skill) {
    const std::shared_ptr<unit::player_unit_t> pc = player();
    if (skill == nullptr || pc == nullptr) {
        return false;
    }
    if (is_attack_request(*skill, *pc)) {
        // The basic attack returns here, before the cost check that other skills must pass.
        return logic::can_use_skills(*pc);
    }
    if (!logic::can_pay_skill(*pc, *skill)) {
        return false;
    }
    if (skill->id() == player_only_skill) {
        return has_player();
    }
    // The parameter is read only for skills of the summon type; in other types the value at that
    // offset has no bearing here.
    if (skill->kind() == summon_type && skill->i32_at(32) == party_summon_parameter) {
        // The summon of the whole party needs the party snapshot of the
        // dungeon record to hold exactly the active valets. The dungeon
        // record keeps no snapshot yet, so the summon is refused.
        return false;
    }
    return true;
}

std::int32_t io_t::use_skill(const info::skillinf_t* skill, camp::node_t* ctx) {
    const std::shared_ptr<unit::player_unit_t> pc = player();
    if (skill == nullptr || pc == nullptr) {
        return camp::result::refused;
    }
    // The same test as in can_use_skill, so a skill judged as the basic attack there also starts
    // as one here.
    if (is_attack_request(*skill, *pc)) {
        screen_.start_attack(*pc, logic::pc_kind27_flag(*pc), ctx);
        // Set on this path alone, once the attack has been started; skills begun through start_use
        // leave it untouched.
        screen_.menu_attack = true;
        return camp::result::accepted;
    }
    logic::use_context_t use(*skill, 0, std::weak_ptr<unit::object_t>{}, false);
    screen_.start_use(*pc, ctx, use);
    return camp::result::accepted;
}

void io_t::identify_item(data::item_t* entry) {
    if (entry == nullptr || entry->id == 0) {
        return;
    }
    // The given entry is changed directly because it need not lie in the bag, which is all that
    // identify_kind goes through. Clearing one bit and setting the other keeps the two states
    // exclusive and leaves the other flags alone.
    entry->flags = (entry->flags & ~data::item_unidentified) | data::item_identified;
    identify_kind(entry->id);
}

void io_t::identify_kind(std::int32_t id) {
    game_link_t* link = game();
    if (link == nullptr || id == 0) {
        return;
    }
    // Each bag entry with this id is marked, not just the first, so duplicates of an item become
    // known together.
    for (data::item_t& other : link->bag_for_change().entries) {
        if (other.id == id) {
            other.flags = (other.flags & ~data::item_unidentified) | data::item_identified;
        }
    }
    // Runs even when the bag holds no such item, so the dungeon record learns of the id either
    // way.
    link->dungeon_for_change().claim(id);
}

// ---- slots 86 to 90

info::stat_block_t io_t::unit_stats(std::int32_t unit) {
    const std::shared_ptr<unit::player_unit_t> pc = player();
    // The unit on the floor takes precedence over its table record, so the player's stats come
    // from the live object.
    if (pc != nullptr && pc->record_id() == unit) {
        return pc->base_stats();
    }
    const info::unitinf_t* record = info::find_unitinf(unit);
    if (record == nullptr) {
        return {};
    }
    game_link_t* link = game();
    // The player's level is used whichever unit is asked for, and level 1 when there is no link.
    const std::int32_t level = link != nullptr ? link->player_level().level : 1;
    return data::compute_unit_stats(*record, level);
}

info::stat_block_t io_t::apply_passive_bonus(std::int32_t unit, const info::stat_block_t& base) {
    const std::shared_ptr<unit::player_unit_t> pc = player();
    if (pc != nullptr && pc->record_id() == unit) {
        // Starts zeroed and is filled from the live player's passives, with base passed as a
        // separate input.
        info::stat_block_t out{};
        unit::player_passive_stat_bonus(*pc, out, base);
        return out;
    }
    // Other units are left to the camp interface, which needs no unit on the floor.
    camp::camp_io_t camp_side;
    return camp_side.apply_passive_bonus(unit, base);
}

info::stat_block_t io_t::player_passive_bonus(const info::stat_block_t& base) {
    if (const std::shared_ptr<unit::player_unit_t> pc = player()) {
        info::stat_block_t out{};
        unit::player_passive_stat_bonus(*pc, out, base);
        return out;
    }
    game_link_t* link = game();
    const std::int32_t id =
        link != nullptr && link->int_value_count() > 0 ? link->int_value(player_id_variable) : 0;
    // Reached only when no player was found above, so this normally ends in the camp calculation.
    // The id is 0 when the link is missing or has no variables.
    return apply_passive_bonus(id, base);
}

bool io_t::player_has_passive107() {
    const std::shared_ptr<unit::player_unit_t> pc = player();
    return pc != nullptr && pc->has_passive(107);
}

bool io_t::unit_has_passive107(std::int32_t unit) {
    const std::shared_ptr<unit::player_unit_t> pc = player();
    if (pc != nullptr && pc->record_id() == unit) {
        // The live player answers for itself; for another unit a passive table is built from its
        // id on each call.
        return pc->has_passive(107);
    }
    data::passive_table_t table;
    data::build_unit_passives(table, unit);
    return table.contains(info::passive_kind(107));
}

// ---- the source

std::shared_ptr<camp::io_t> battle_io_source_t::battle_io() {
    // Both an unset callback and one that returns null mean there is no current battle, and so no
    // interface.
    system_t* system = current_ ? current_() : nullptr;
    if (system == nullptr) {
        return nullptr;
    }
    const std::shared_ptr<screen_t> screen = system->screen();
    if (screen == nullptr) {
        return nullptr;
    }
    // A new interface is made on each call. It receives plain references, not the shared pointer
    // to the screen, so the system and the screen must outlive it.
    return std::make_shared<io_t>(*system, *screen, options_);
}

}  // namespace tavrin::battle
