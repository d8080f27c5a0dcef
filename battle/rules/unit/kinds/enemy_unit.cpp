/*
 * Implements spawned units on top of a state block that is either filled from a level or parsed
 * from a saved image. Level, HP, items, money and transformation live in that block, and serialize
 * asks it for an up-to-date image. state() and change() refer to the same live object, so a method
 * that needs a value from before its write copies it first. Own passives and sight are derived
 * values held in caches, and whatever alters their inputs has to call clear_caches.
 */
#include "battle/rules/unit/kinds/enemy_unit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/clock.h"
#include "battle/rules/unit/kinds/configured_sight.h"
#include "battle/rules/unit/seeds.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/skill_records.h"
#include "gamedata/tables/tables.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tlib/tdl_writer.h"

namespace tavrin::battle::unit {

namespace {

constexpr std::int32_t enemy_max_level = 32767;
constexpr double full_hp_store = 99999.0;
constexpr std::int32_t money_kind = 62;
constexpr std::int64_t money_max = 2147483647;
constexpr std::int32_t group_24000019 = 0x24000019;

// Byte 70 bit 1: a special record; byte 69 bit 0x40: a one-hit unit;
// byte 70 bit 7: never carries an item from birth.
constexpr std::uint8_t special_record_bit = 0x02;
constexpr std::uint8_t one_hit_bit = 0x40;
constexpr std::uint8_t no_birth_item_bit = 0x80;

// btConfig cells: the birth item's chance and the pinch bounds.
constexpr std::int32_t birth_item_chance_cell = 127;
constexpr std::int32_t pinch_low_cell = 28;
constexpr double pinch_low_default = 0.1;
constexpr std::int32_t pinch_high_cell = 29;
constexpr double pinch_high_default = 0.4;

bool special(const info::unitinf_t* record) {
    return record != nullptr && (record->flags_c() & special_record_bit) != 0;
}
bool one_hit_record(const info::unitinf_t* record) {
    return record != nullptr && (record->flags_b() & one_hit_bit) != 0;
}

std::int32_t id_of(const info::unitinf_t* record) {
    return record != nullptr ? record->id() : 0;
}

// A level the level table has no row for answers the unreachable threshold
// 0x7FFFFFFF; fitting to it would give the enemy that much experience, and a
// restored enemy would read it where the live one had 0. Such a level keeps
// experience 0.
void keep_rowless_experience(data::level_exp_t& levels) {
    if (info::exp_for_level(levels.level) == INT32_MAX) {
        levels.experience = 0;
    }
}

bool is_money_row(const info::skillinf_t* row) {
    return row != nullptr && row->kind() == money_kind;
}

}  // namespace

enemy_unit_t::enemy_unit_t(const enemy_init_record_t& record) : npc_unit_t(record) {
    if (record.fresh) {
        if (battle_state != nullptr && battle_state->globals != nullptr) {
            scramble(*battle_state->globals, timeGetTime());
        }
        enemy_state_t& live = change();
        live.spawn_level = record.level;
        live.levels.set_level(record.level, enemy_max_level, false);
        keep_rowless_experience(live.levels);
        // The unqualified call would pick this class's max_hp, which for a record without the
        // special bit returns at least the raw HP, and that is still DBL_MAX here.
        live.hp = unit_t::max_hp();
        roll_birth_item();
    } else {
        // The first change() parses this image and then marks it stale, because the corrections
        // below can make the live state differ from it.
        block_.image = record.saved_state;
        block_.image_valid = true;
        block_.loaded = false;
        enemy_state_t& live = change();
        live.levels.clamp_exp(false);
        keep_rowless_experience(live.levels);
        // An image without a usable HP would leave the enemy at DBL_MAX,
        // which max_hp would then follow: such an enemy could never fall.
        if (!std::isfinite(live.hp) || live.hp >= DBL_MAX) {
            live.hp = unit_t::max_hp();
        }
        // An id without a record leaves the current record in place. Passing variant 0 also makes
        // set_record clear foe bit 0x04 if it was set.
        if (live.transform != 0) {
            if (const info::unitinf_t* form = info::find_unitinf(live.transform)) {
                set_record(form, 0, false, 0);
            }
        }
    }
    finish_npc_construction();
}

enemy_unit_t::~enemy_unit_t() {
    own_passives_cache_.reset();
}

const enemy_state_t& enemy_unit_t::state() const {
    return block_.get();
}

enemy_state_t& enemy_unit_t::change() {
    return block_.change();
}

void enemy_unit_t::roll_birth_item() {
    const std::uint8_t foe_skip = 0x02 | 0x04;
    const std::uint8_t ally_skip = 0x04 | 0x08;
    // Foe bits 0x02 and 0x04 and ally bits 0x04 and 0x08 each rule the roll out. These checks come
    // before the generator is used, so an excluded unit draws no random numbers.
    if ((side.foe & foe_skip) != 0 || (side.ally & ally_skip) != 0 ||
        (origin_record != nullptr && (origin_record->flags_c() & no_birth_item_bit) != 0) ||
        special(record) || battle_state == nullptr || battle_state->rules_generator == nullptr) {
        return;
    }
    Xorshift::xorshift_t<64>& generator = *battle_state->rules_generator;
    // A missing cell gives chance 0.0. The weighted pick below happens after a successful roll
    // only, so the outcome decides how far the battle's rules generator advances.
    if (!chance(generator, config::get_double(birth_item_chance_cell, 0.0))) {
        return;
    }
    const std::int32_t id = data::pick_weighted_config_value(generator, false);
    if (const info::unitinf_t* item = info::find_unitinf(id)) {
        change().carried.emplace_front(item, 0);
    }
}

void enemy_unit_t::serialize(tdl::writer_t& writer) const {
    npc_unit_t::serialize(writer);
    // Saving refreshes a stale image even though this method is const, which works because block_
    // is mutable. The reference points into the block, so the state must not be changed and saved
    // again before the bytes are written.
    const std::vector<std::uint8_t>& image = block_.saved_image();
    writer.put_string("npc");
    writer.put_binary(image.data(), image.data() + image.size());
}

void enemy_unit_t::scramble(battle_globals_t& globals, std::uint32_t now_ms) {
    if ((side.foe & 0x02) == 0) {
        return;
    }
    // The unit's own stream comes first and needs no AI state; when there is none, the method ends
    // after this step.
    scramble_state(seeds, globals, now_ms);
    logic::ai_t* state = logic::ai_of(*this);
    if (state == nullptr) {
        return;
    }
    for (logic::stream_t& stream : state->stream) {
        scramble_state(stream, globals, timeGetTime());
    }
    if (state->extra_stream != nullptr) {
        scramble_state(*state->extra_stream, globals, timeGetTime());
    }
}

bool enemy_unit_t::is_targetable() const {
    if (is_in_special_state()) {
        return false;
    }
    return (side.foe & 0x01) != 0 || area().x0 >= 0;
}

std::int32_t enemy_unit_t::level() const {
    return state().levels.level;
}

std::int32_t enemy_unit_t::current_level() const {
    return state().levels.level;
}

std::int32_t enemy_unit_t::best_level() const {
    return state().levels.best_level;
}

std::int32_t enemy_unit_t::max_level() const {
    state();
    return enemy_max_level;
}

info::level_result_t enemy_unit_t::set_level(std::int32_t new_level) {
    if (state().levels.level == new_level) {
        return {};
    }
    enemy_state_t& live = change();
    // Copied first because set_level overwrites it. With spawn level 8 and a move from 10 to 13,
    // the spawn level becomes 8 + (13 - 10) = 11. The difference uses the level actually stored,
    // not the one asked for.
    const std::int32_t old = live.levels.level;
    const info::level_result_t result =
        live.levels.set_level(new_level, enemy_max_level, new_level < old);
    keep_rowless_experience(live.levels);
    // Summed in 64 bits and kept in range: a long run of level changes must
    // not wrap the spawn level.
    const std::int64_t moved = static_cast<std::int64_t>(live.spawn_level) +
                               (static_cast<std::int64_t>(live.levels.level) - old);
    live.spawn_level =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(moved, INT32_MIN, INT32_MAX));
    if (result.kind == 2) {
        clear_caches();
    }
    return result;
}

info::level_result_t enemy_unit_t::add_exp(std::int32_t) {
    return {};
}

std::int32_t enemy_unit_t::normalize_exp(std::int32_t) {
    return 0;
}

double enemy_unit_t::raw_hp() const {
    return state().hp;
}

double enemy_unit_t::max_hp() const {
    if (special(record)) {
        return one_hit_record(record) ? 1.0 : unit_t::max_hp();
    }
    // Raw HP above the stat raises the maximum: a stat of 500 with raw HP 650 answers 650. The
    // current HP of such a unit therefore never exceeds its own maximum.
    return std::max(stats()[0], state().hp);
}

double enemy_unit_t::effective_max_hp() const {
    // Unlike max_hp, this never follows raw HP, and the one-hit bit is enough without the special
    // bit.
    return one_hit_record(record) ? 1.0 : unit_t::max_hp();
}

bool enemy_unit_t::put_hp(double value, bool cap_increase, double limit) {
    // Replaced before the comparisons, so a request for full HP never reports an excess over the
    // limit.
    if (value >= full_hp_store) {
        value = limit;
    }
    enemy_state_t& live = change();
    // With raw HP 400 and limit 500, a value of 650 stores 500 and answers false when capped, but
    // stores 650 and answers true when not. A capped call with a value of 300 is no increase and
    // falls through to the plain store.
    if (cap_increase && value > live.hp && !one_hit_record(record)) {
        live.hp = std::min(limit, value);
        return false;
    }
    live.hp = value;
    return value > limit;
}

bool enemy_unit_t::set_hp(double value, bool cap_increase) {
    // The limit is worked out before the store, so where max_hp follows raw HP it reflects the HP
    // held until now.
    return put_hp(value, cap_increase, max_hp());
}

bool enemy_unit_t::is_pinch() const {
    if ((side.foe & 0x02) != 0) {
        return unit_t::is_pinch();
    }
    const double h = raw_hp();
    if (h < 1.0) {
        return true;
    }
    // The lower bound of 1 keeps the division defined, and taking the smaller of h and m keeps the
    // share at 1 or below.
    const double m = std::max(1.0, max_hp());
    const double r = std::min(h, m) / m;
    const double a = config::get_double(pinch_high_cell, pinch_high_default);
    const double b = config::get_double(pinch_low_cell, pinch_low_default);
    const double t = static_cast<double>(level() - 1) / 99.0;
    // With the default bounds, level 1 gives 0.1 and level 50 gives 0.1 + 0.3 x 49 / 99, about
    // 0.248, so an enemy at 24% HP is in a pinch there. Level 100 reaches 0.4, and higher levels
    // are held at that by the clamp.
    double x = a == b ? b : b + (a - b) * t;
    // The bounds are sorted because the configuration may put the low one above the high one, and
    // std::clamp requires them in order.
    x = std::clamp(x, std::min(a, b), std::max(a, b));
    return x >= r;
}

sight_t enemy_unit_t::sight() const {
    return configured_sight(*this, sight_cache_);
}

stat_block_t enemy_unit_t::equipment_bonus_for(const stat_block_t&) const {
    return {};
}

void enemy_unit_t::add_equipment_bonus(stat_block_t&, const stat_block_t&) const {}

bool enemy_unit_t::set_record(const info::unitinf_t* new_record, std::int32_t variant,
                              bool special_flag, std::int32_t extra) {
    bool changed = unit_t::set_record(new_record, variant, special_flag, extra);
    const bool bit = (side.foe & 0x04) != 0;
    // Foe bit 0x04 mirrors whether the variant is nonzero. A flip counts as a change even when
    // unit_t reports none, and it clears the caches because own_passives reads this bit when it
    // builds its table.
    if ((variant != 0) != bit) {
        side.foe = static_cast<std::uint8_t>(variant != 0 ? side.foe | 0x04 : side.foe & ~0x04);
        clear_caches();
        changed = true;
    }
    if (!changed) {
        return false;
    }
    // Zero stands for the origin record, so returning to that record erases the transformation.
    // This is reached after a real change only, which leaves the saved image valid otherwise.
    change().transform = id_of(origin_record) == id_of(record) ? 0 : id_of(record);
    return true;
}

bool enemy_unit_t::is_record_flagged() const {
    return special(record) || has_group(group_24000019);
}

bool enemy_unit_t::trait_b() const {
    return has_group(group_24000019);
}

bool enemy_unit_t::is_record_flagged_alt() const {
    return is_record_flagged();
}

bool enemy_unit_t::trait_d() const {
    // The special bit is taken from the current record but the one-hit bit from the origin record,
    // so a transformation affects just the first half.
    return (special(record) && !one_hit_record(origin_record)) || has_group(group_24000019);
}

bool enemy_unit_t::in_group_24000019(const unit_t*) const {
    return has_group(group_24000019);
}

data::passive_table_ptr enemy_unit_t::own_passives() const {
    // The table is built once and kept until clear_caches; the side bits count at build time only,
    // so code that alters them must clear the caches. With no record and no cached table the
    // answer is null.
    if (own_passives_cache_ == nullptr && record != nullptr) {
        const bool extra = (side.foe & 0x04) != 0 || (side.ally & (0x04 | 0x08)) != 0;
        data::valet_passives(own_passives_cache_, *record, usable_skills().candidates, extra);
    }
    return own_passives_cache_;
}

data::condition_table_t* enemy_unit_t::granted_passives() {
    // The image is marked stale now, on the assumption that the caller writes through the pointer.
    // Fetch it anew for each change: after a save the image is valid again, and writes through an
    // old pointer would not reach the next one.
    return &change().groups;
}

data::condition_table_t* enemy_unit_t::passive_groups() const {
    // Goes to the block directly since state() returns a const reference. The image stays valid,
    // so this pointer is for reading.
    return &block_.get().groups;
}

void enemy_unit_t::clear_caches() {
    own_passives_cache_.reset();
    // Zero makes the next sight() read the configuration again.
    sight_cache_ = 0;
    unit_t::clear_caches();
}

std::int32_t enemy_unit_t::visibility_check(bool force) {
    // The rule needs the battle's geometry, which lives above the units: it
    // comes through the battle's hooks.
    battle_hooks_t* hooks = battle_state != nullptr ? battle_state->hooks() : nullptr;
    // Without a battle, its hooks or this particular hook, the answer is 0, which asks for no
    // change.
    return hooks != nullptr && hooks->decide_visibility ? hooks->decide_visibility(*this, force)
                                                        : 0;
}

bool enemy_unit_t::is_visible() const {
    // A parked enemy (off the floor) without foe bit 0x01 is never seen.
    if ((side.foe & 0x01) == 0 && footprint.x0 < 0) {
        return false;
    }
    return !is_in_special_state();
}

// ---- carried items

void enemy_unit_t::carry_item(const data::item_t& item) {
    if (item.id == 0) {
        return;
    }
    // The item is copied to the front first and the owner is then cleared on that copy, so the
    // caller's item keeps its owner.
    data::item_t& carried = change().carried.emplace_front(item);
    if (carried.is_unique()) {
        carried.owner = 0;
    }
}

bool enemy_unit_t::any_carried_item(const std::function<bool(const data::item_t&)>& test) const {
    const std::deque<data::item_t>& carried = state().carried;
    return std::any_of(carried.begin(), carried.end(), test);
}

bool enemy_unit_t::any_carried_item_mutable(const std::function<bool(data::item_t&)>& test) {
    // The image becomes stale even if no item matches, because the test may have altered one. The
    // walk stops at the first match, so items behind it are not visited.
    std::deque<data::item_t>& carried = change().carried;
    return std::any_of(carried.begin(), carried.end(), test);
}

data::item_t enemy_unit_t::take_carried_item_if(const std::function<bool(data::item_t&)>& test) {
    std::deque<data::item_t>& carried = change().carried;
    // The test receives changeable items and may alter those it rejects, hence change() above even
    // when nothing is removed.
    const auto found = std::find_if(carried.begin(), carried.end(), test);
    if (found == carried.end()) {
        return {};
    }
    // Copied before the erase, which destroys the element and invalidates the iterator.
    data::item_t taken = *found;
    carried.erase(found);
    return taken;
}

std::deque<data::item_t> enemy_unit_t::take_carried_items() {
    std::deque<data::item_t> taken;
    // Swapping with an empty deque hands over the items without copying them and leaves the live
    // list empty.
    taken.swap(change().carried);
    return taken;
}

// ---- money

std::int32_t enemy_unit_t::money_of(const info::skillinf_t* row) const {
    const enemy_state_t& live = state();
    // Once set, the stored amount no longer depends on the row or the level. Unset money is
    // resolved on each call, so it follows level changes.
    if (live.has_money) {
        return std::max(0, live.money);
    }
    return is_money_row(row) ? info::count_spec_resolve(row->count_spec(), live.levels.level) : 0;
}

std::int32_t enemy_unit_t::add_money(std::int32_t amount) {
    const enemy_state_t& live = state();
    // Unset money counts as 0 here, as there is no row to take a count from. The sum is made in 64
    // bits: with 2147483600 held, adding 100 stops at 2147483647 and answers 47.
    const std::int64_t current = live.has_money ? std::max(0, live.money) : 0;
    const std::int64_t sum =
        std::clamp<std::int64_t>(current + std::max<std::int64_t>(0, amount), 0, money_max);
    const std::int64_t added = sum - current;
    if (added > 0) {
        enemy_state_t& changed = change();
        changed.money = static_cast<std::int32_t>(sum);
        changed.has_money = true;
    }
    return static_cast<std::int32_t>(added);
}

std::int32_t enemy_unit_t::take_money(const info::skillinf_t& row, std::int32_t amount) {
    if (!is_money_row(&row)) {
        return 0;
    }
    const enemy_state_t& live = state();
    const std::int32_t cap = info::count_spec_resolve(row.count_spec(), live.levels.level);
    // With a row count of 100 and unset money, taking 30 leaves 70 and answers 30. Asking for 90
    // next leaves 0 and answers 70, the amount that was really there.
    const std::int32_t current = live.has_money ? std::max(0, live.money) : cap;
    const std::int32_t take = std::min(cap, std::max(0, amount));
    const std::int32_t rest = std::max(0, current - take);
    const std::int32_t taken = current - rest;
    // Taking nothing keeps unset money unset and the saved image valid.
    if (taken > 0) {
        enemy_state_t& changed = change();
        changed.money = rest;
        changed.has_money = true;
    }
    return taken;
}

std::int32_t enemy_unit_t::take_all_money() {
    const enemy_state_t& live = state();
    if (!live.has_money || live.money <= 0) {
        return 0;
    }
    // Copied first, because `live` refers to the very object that change() is about to zero.
    // has_money stays true, so money_of answers 0 from then on instead of going back to the row's
    // count.
    const std::int32_t old = live.money;
    change().money = 0;
    return old;
}

}  // namespace tavrin::battle::unit
