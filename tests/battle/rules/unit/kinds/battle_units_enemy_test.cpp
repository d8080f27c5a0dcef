// Enemy units: the state block and its saved image, construction, HP,
// pinch, levels, transformation, scrambling, carried items and money.

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "base/clock.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/kinds_fixture.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/data/globals.h"
#include "gamedata/config_cells.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/tables/tables.h"
#include "gamedata/unit_tables/condition_table.h"
#include "tlib/skill_record.h"

namespace {

namespace unit = tavrin::battle::unit;
namespace logic = tavrin::battle::logic;
namespace data = tavrin::data;
namespace info = tavrin::info;

// Exercises enemy units from making to saving. The fixture writes the unit rows first; units are
// then built either fresh at a level or from the bytes of a saved image. The tests act through the
// unit's methods and read the outcome from state(), while change() writes into the same block
// directly. write_enemy_image and read_enemy_image turn that block into bytes and back. Tests that
// depend on configuration cells must mind the order: the birth item is drawn while the unit is
// made, and sight is kept after its first reading.
constexpr std::int32_t enemy_id = 500;
constexpr std::int32_t other_form_id = 501;
constexpr std::int32_t item_a = 900;
constexpr std::int32_t item_b = 901;
constexpr std::int32_t carried_sword = 902;

// A money row (effect kind 62) whose count spec is mode 0 with a fixed
// count.
info::skillinf_t money_row(std::int32_t count) {
    info::skillinf_t row{};
    row.set_i32_at(0, 0x22000100);
    // Offset 28 holds the effect kind, 32 the count mode and 36 the count. MoneyEdges overwrites
    // offset 28 with 61 to get a row that is not money.
    row.set_i32_at(28, 62);
    row.set_i32_at(32, 0);
    row.set_i32_at(36, count);
    return row;
}

// Keeps the order of the list, front first, so comparisons of the ids also check where an item was
// put.
std::vector<std::int32_t> ids_of(const std::deque<data::item_t>& items) {
    std::vector<std::int32_t> ids;
    for (const data::item_t& item : items) {
        ids.push_back(item.id);
    }
    return ids;
}

class Enemy : public kinds_test::Kinds {
protected:
    void SetUp() override {
        Kinds::SetUp();
        rows_ = {battle_kit::unit_row({.id = enemy_id, .bases = {100, 10, 4, 3}}),
                 battle_kit::unit_row({.id = other_form_id, .bases = {300, 10, 4, 3}}),
                 battle_kit::unit_row({.id = item_a, .kind = 6}),
                 battle_kit::unit_row({.id = item_b, .kind = 6}),
                 battle_kit::unit_row({.id = carried_sword, .kind = 7})};
        write_units_and_levels(rows_);
        // The lookup has to follow the writing of the tables. If it fails, the assertion in SetUp
        // keeps the test body from running with a null row.
        enemy_row_ = info::find_unitinf(enemy_id);
        ASSERT_NE(enemy_row_, nullptr);
    }
    void TearDown() override {
        // Undoes the clock that the scramble test installs. Doing it here covers a test that stops
        // early too, so no later test runs on the fixed clock.
        ResetHighResolutionClockForTesting();
        Kinds::TearDown();
    }

    unit::enemy_init_record_t fresh(std::int32_t level, unit::side_t side = {},
                                    const info::unitinf_t* record = nullptr) {
        unit::enemy_init_record_t out;
        // Only the common base part is assigned here; the enemy's own fields are set after it. A
        // null record means the row of enemy_id.
        static_cast<unit::init_record_t&>(out) =
            init(0x20000010, side, record != nullptr ? record : enemy_row_);
        out.fresh = true;
        out.level = level;
        return out;
    }
    std::shared_ptr<unit::enemy_unit_t> enemy(std::int32_t level = 1, unit::side_t side = {}) {
        return tavrin::battle::make_enemy_unit(fresh(level, side));
    }
    std::shared_ptr<unit::enemy_unit_t> restored(std::vector<std::uint8_t> image) {
        // Level 1 is only a placeholder here: with fresh off, the level comes from the image, as
        // the restore tests show.
        unit::enemy_init_record_t out = fresh(1);
        out.fresh = false;
        out.saved_state = std::move(image);
        return tavrin::battle::make_enemy_unit(out);
    }
    data::item_t item(std::int32_t id) { return data::item_t(info::find_unitinf(id), 0); }

    std::vector<info::unitinf_t> rows_;
    const info::unitinf_t* enemy_row_ = nullptr;
};

// ---- HP

// The alert reaches every unit of the enemy class, and no other computer
// unit, whatever its foe byte says.
TEST_F(Enemy, AlertReachesEveryEnemyAndNoOtherUnit) {
    unit::side_t foe;
    foe.foe = 1;
    auto made = enemy(1, foe);
    battle().add_unit(made);
    auto stranger = npc(0x20000004);
    unit::side_t valet_side;
    valet_side.ally = unit::side_t::ally_valet;
    auto friendly = std::make_shared<battle_kit::test_npc_t>(init(0x20000005, valet_side));
    battle().add_unit(friendly);
    logic::alert_all_enemies(battle());
    EXPECT_TRUE(logic::ai_of(*made)->alerted);
    EXPECT_FALSE(logic::ai_of(*stranger)->alerted) << "a computer unit of another class";
    EXPECT_FALSE(logic::ai_of(*friendly)->alerted);
}

TEST_F(Enemy, PutHpStoresAndReportsByTheLimit) {
    // The limit is 50 in every case. The answer is true only where the stored HP ends above it:
    // 120 stored as it is gives true, the same 120 capped to 50 gives false.
    struct case_t {
        double from;
        double value;
        bool cap_increase;
        double stored;
        bool answer;
    };
    const case_t cases[] = {
        {30, 99999.0, false, 50, false},  // 99999 or more means full
        {30, 120, false, 120, true},      // above the limit is stored
        {30, 120, true, 50, false},       // a capped raise stops at the limit
        {30, 10, true, 10, false},        // a fall is stored as it is
    };
    for (const case_t& c : cases) {
        auto e = enemy();
        e->change().hp = c.from;
        EXPECT_EQ(e->put_hp(c.value, c.cap_increase, 50), c.answer) << c.value;
        EXPECT_EQ(e->raw_hp(), c.stored) << c.value;
    }
}

TEST_F(Enemy, StartsAtFullHpAndARaisedHpRaisesTheMaximum) {
    auto e = enemy();
    EXPECT_EQ(e->raw_hp(), 100.0);
    EXPECT_EQ(e->max_hp(), 100.0);
    // 150 is above the maximum of 100 and the raise is not capped, so it is stored whole and
    // max_hp follows it up.
    EXPECT_TRUE(e->set_hp(150, false));
    EXPECT_EQ(e->max_hp(), 150.0);
    EXPECT_EQ(e->hp(), 150.0);
}

TEST_F(Enemy, AOneHitUnitHasOneHpWhateverItStores) {
    const info::unitinf_t one_hit = battle_kit::unit_row(
        {.id = 502, .bases = {100, 1, 1, 1}, .flags_69 = 0x40, .flags_70 = 0x02});
    auto e = tavrin::battle::make_enemy_unit(fresh(1, {}, &one_hit));
    EXPECT_EQ(e->max_hp(), 1.0);
    EXPECT_EQ(e->effective_max_hp(), 1.0);
    EXPECT_TRUE(e->set_hp(5, true));
    // The stored 5 is kept, and only hp() brings it down to 1. Code that needs the real HP of such
    // a unit must not use raw_hp().
    EXPECT_EQ(e->raw_hp(), 5.0);
    EXPECT_EQ(e->hp(), 1.0);
}

// ---- pinch

TEST_F(Enemy, PinchThresholdGrowsWithTheLevel) {
    // Without foe bit 1 the threshold is a share of the HP that rises with the level, and the
    // border itself counts: 0.10 is pinch at level 1 and 0.40 at level 100, but 0.11 and 0.41 are
    // not. With the bit, 0.15 is pinch already at level 1.
    struct case_t {
        std::int32_t level;
        double share;
        std::uint8_t foe;
        bool pinch;
    };
    const case_t cases[] = {
        {1, 0.11, 0, false},    {1, 0.10, 0, true}, {100, 0.40, 0, true},
        {100, 0.41, 0, false},  {1, 0.0, 0, true},  // below 1 HP
        {1, 0.15, 0x02, true},                      // foe bit 1: the common 20 % rule
        {1, 0.25, 0x02, false},
    };
    for (const case_t& c : cases) {
        unit::side_t side;
        side.foe = c.foe;
        auto e = enemy(c.level, side);
        // The row's base HP is 100, so a share of 0.10 stores 10 HP.
        e->change().hp = 100.0 * c.share;
        EXPECT_EQ(e->is_pinch(), c.pinch) << c.level << " " << c.share;
    }
}

// ---- the birth item

TEST_F(Enemy, BirthItemFollowsTheChanceAndTheSkipRules) {
    // drew tells whether the rules generator moved. Ally bits 2 and 3 rule the item out before the
    // draw, so even chance 1.0 leaves the generator where it was.
    struct case_t {
        double chance;
        std::uint8_t ally;
        std::vector<std::int32_t> carried;
        bool drew;
    };
    const case_t cases[] = {
        {1.0, 0, {item_b}, true},
        {0.0, 0, {}, false},     // p 0 draws nothing
        {1.0, 0x08, {}, false},  // ally bit 3 never
        {1.0, 0x04, {}, false},
    };
    for (const case_t& c : cases) {
        // Cell 127 takes the chance and cell 129 the item's id. They must be written before the
        // enemy is made, because the draw happens during its making.
        gamedata_test::write_config_cells(tree_, {{127, c.chance}, {128, 1.0}, {129, item_b}});
        unit::side_t side;
        side.ally = c.ally;
        // This is a copy, taken so that any draw shows as a difference. A needless draw would
        // shift every later result taken from the same generator.
        const auto before = *battle().state().rules_generator;
        auto e = enemy(1, side);
        EXPECT_EQ(ids_of(e->state().carried), c.carried) << c.chance << " " << int(c.ally);
        EXPECT_EQ(*battle().state().rules_generator != before, c.drew);
    }
}

TEST_F(Enemy, ALaterCarriedItemGoesInFrontOfTheBirthItem) {
    gamedata_test::write_config_cells(tree_, {{127, 1.0}, {128, 1.0}, {129, item_b}});
    auto e = enemy();
    // The birth item is already carried when this call comes, so the new item has to push in
    // before it.
    e->carry_item(item(item_a));
    EXPECT_EQ(ids_of(e->state().carried), (std::vector<std::int32_t>{item_a, item_b}));
}

// ---- the saved image

TEST_F(Enemy, ImageRoundTripKeepsEveryField) {
    struct case_t {
        std::vector<std::int32_t> items;
        bool has_money;
    };
    const case_t cases[] = {{{}, false}, {{item_a}, true}, {{item_a, carried_sword, item_b}, true}};
    for (const case_t& c : cases) {
        unit::enemy_state_t state;
        state.groups.insert(data::make_condition_entry(0x24000019, 2, 1.5));
        // The values are level, best level and experience. Level and best level differ so that a
        // mix-up of the two would show; experience is not part of the image.
        state.levels = {7, 9, 0};
        state.spawn_level = 4;
        state.hp = 42.5;
        state.transform = other_form_id;
        for (std::int32_t id : c.items) {
            state.carried.push_back(item(id));
        }
        state.has_money = c.has_money;
        state.money = c.has_money ? 1234 : 0;

        // The target starts from the defaults, so each value that differs from them must have come
        // out of the image.
        unit::enemy_state_t back;
        unit::read_enemy_image(back, unit::write_enemy_image(state));
        EXPECT_EQ(back.levels.level, 7);
        EXPECT_EQ(back.levels.best_level, 9);
        EXPECT_EQ(back.spawn_level, 4);
        EXPECT_EQ(back.hp, 42.5);
        EXPECT_EQ(back.transform, other_form_id);
        EXPECT_EQ(ids_of(back.carried), c.items);
        EXPECT_EQ(back.has_money, c.has_money);
        EXPECT_EQ(back.money, state.money);
        ASSERT_EQ(back.groups.size(), 1u);
        EXPECT_EQ(back.groups.begin()->id, 0x24000019);
        EXPECT_EQ(back.groups.begin()->variant, 2);
        EXPECT_EQ(back.groups.begin()->value, 1.5);
    }
}

TEST_F(Enemy, EveryTruncatedImageReadsAsDefaults) {
    unit::enemy_state_t state;
    state.levels = {7, 9, 0};
    state.hp = 42.5;
    state.carried.push_back(item(item_a));
    state.has_money = true;
    const std::vector<std::uint8_t> image = unit::write_enemy_image(state);
    // Every proper prefix is tried, from zero bytes to one byte short of the whole. Reading must
    // be all or nothing: level 7 without the rest of the image would leave a half-restored unit.
    for (std::size_t n = 0; n < image.size(); ++n) {
        unit::enemy_state_t back;
        unit::read_enemy_image(back, {image.data(), n});
        EXPECT_EQ(back.levels.level, 1) << n;
        // DBL_MAX is the value for HP that was not read; a unit restored with it starts at its
        // full HP.
        EXPECT_EQ(back.hp, DBL_MAX) << n;
        EXPECT_TRUE(back.carried.empty()) << n;
        EXPECT_FALSE(back.has_money) << n;
    }
}

// An image of the first `count` elements, written by hand.
std::vector<std::uint8_t> short_image(std::size_t count, std::int32_t legacy_item) {
    tavrin::tdl::writer_t w = tavrin::tdl::writer_t::open_array();
    // count is a cut through a fixed order: groups, level, best level, HP, legacy item, transform,
    // carried items. With count 3 the indexes 0 to 2 are written and the image ends after the best
    // level.
    const auto put = [&](std::size_t i) { return i < count; };
    if (put(0)) {
        auto groups = w.begin_array();
    }
    if (put(1))
        w.put_int(5);
    if (put(2))
        w.put_int(6);
    // A string sits where the HP number belongs. The reader must skip just this value: the level
    // before it still reads as 5 and the HP keeps its default.
    if (put(3))
        w.put_string("not a number");
    if (put(4))
        w.put_int(legacy_item);
    if (put(5))
        w.put_int(0);
    // Even a null makes the carried element present, and its presence alone switches the legacy
    // item off.
    if (put(6))
        w.put_null();
    return w.finish();
}

TEST_F(Enemy, ShortImagesReadTheirElementsAndTheLegacyItem) {
    struct case_t {
        std::size_t count;
        std::int32_t level;
        std::vector<std::int32_t> carried;
    };
    const case_t cases[] = {
        {1, 1, {}},        // groups only
        {3, 5, {}},        // up to best_level
        {6, 5, {item_a}},  // the legacy form: ends after transform
        {7, 5, {}},        // the carried element decides
    };
    for (const case_t& c : cases) {
        unit::enemy_state_t back;
        unit::read_enemy_image(back, short_image(c.count, item_a));
        EXPECT_EQ(back.levels.level, c.level) << c.count;
        // These images end before any spawn level, so it takes the level: 5 where the level was
        // read, else the default 1.
        EXPECT_EQ(back.spawn_level, c.level) << c.count;
        EXPECT_EQ(back.hp, DBL_MAX) << c.count;  // a string is no number
        EXPECT_EQ(ids_of(back.carried), c.carried) << c.count;
    }
    unit::enemy_state_t unknown;
    // No unit row has the id 12345, so the legacy item is dropped instead of being carried without
    // a row.
    unit::read_enemy_image(unknown, short_image(6, 12345));
    EXPECT_TRUE(unknown.carried.empty());
}

TEST_F(Enemy, RestoreNormalisesAndTransformsAgain) {
    unit::enemy_state_t state;
    // Best level 2 lies below level 3, which a live unit cannot show; the restore lifts it to 3.
    state.levels = {3, 2, 999999};
    state.hp = 40;
    state.transform = other_form_id;
    auto e = restored(unit::write_enemy_image(state));
    // The unit is made with the row of enemy_id, so this id can only come from applying the saved
    // transform again.
    EXPECT_EQ(e->record_id(), other_form_id);
    EXPECT_EQ(e->state().transform, other_form_id);
    EXPECT_EQ(e->best_level(), 3);
    // Experience is not saved: the first of level 3 (300 to 599).
    EXPECT_EQ(e->state().levels.experience, 300);
    // The other form has base HP 300, yet the saved 40 stays: transforming during a restore must
    // not refill the HP.
    EXPECT_EQ(e->raw_hp(), 40.0);
    EXPECT_FALSE(e->image_valid());
}

TEST_F(Enemy, RestoreWithoutHpOrDocumentGivesAFallableEnemy) {
    // Three ways to have no HP: a readable short image with a string in its place, bytes that are
    // no document, and no bytes at all. Each must give the full 100, not an enemy with the huge
    // default that could not be brought down.
    const std::vector<std::vector<std::uint8_t>> images = {
        short_image(6, 0), {0xFF, 0x00, 0x13}, {}};
    for (const auto& image : images) {
        auto e = restored(image);
        EXPECT_EQ(e->raw_hp(), 100.0) << image.size();
        EXPECT_EQ(e->max_hp(), 100.0) << image.size();
    }
}

TEST_F(Enemy, ReadersKeepTheImageAndWritersDropIt) {
    auto e = enemy(5);
    tavrin::tdl::writer_t w = tavrin::tdl::writer_t::open_object();
    // Serializing leaves a valid image behind. Whatever changes the state has to drop it, or the
    // old values could be saved again.
    e->serialize(w);
    EXPECT_TRUE(e->image_valid());
    e->level();
    e->raw_hp();
    e->max_hp();
    e->passive_groups();
    e->money_of(nullptr);
    e->any_carried_item([](const data::item_t&) { return true; });
    // An empty item and the level the unit already has change nothing, so these two calls count as
    // readers although they look like writers.
    e->carry_item(data::item_t());
    EXPECT_EQ(e->set_level(5), info::level_result_t{});
    EXPECT_TRUE(e->image_valid());

    // granted_passives belongs here because it hands out a pointer through which the groups can be
    // changed. take_carried_items drops the image even with nothing carried.
    const std::function<void(unit::enemy_unit_t&)> writers[] = {
        [](unit::enemy_unit_t& u) { u.set_hp(3, false); },
        [](unit::enemy_unit_t& u) { u.set_level(6); },
        [](unit::enemy_unit_t& u) { u.granted_passives(); },
        [](unit::enemy_unit_t& u) { u.take_carried_items(); },
        [](unit::enemy_unit_t& u) { u.add_money(1); },
    };
    for (const auto& write : writers) {
        // The image is made anew in each turn, so that every writer is judged from a valid one.
        e->serialize(w);
        ASSERT_TRUE(e->image_valid());
        write(*e);
        EXPECT_FALSE(e->image_valid());
    }
}

TEST_F(Enemy, SetLevelMovesTheSpawnLevel) {
    auto e = enemy(5);
    EXPECT_EQ(e->state().spawn_level, 5);
    // Kind 2 reports a rise and -1 a fall. The best level follows a rise to 8 but stays there when
    // the level falls to 2.
    EXPECT_EQ(e->set_level(8).kind, 2);
    EXPECT_EQ(e->state().spawn_level, 8);
    EXPECT_EQ(e->set_level(2).kind, -1);
    EXPECT_EQ(e->state().spawn_level, 2);
    EXPECT_EQ(e->best_level(), 8);
    // The spawn level moves by the same difference as the level. From 2 to 10 that is 8, which
    // would pass the largest value, so it stops at INT32_MAX instead of wrapping round.
    e->change().spawn_level = INT32_MAX - 1;
    e->set_level(10);
    EXPECT_EQ(e->state().spawn_level, INT32_MAX);
}

TEST_F(Enemy, ALevelWithoutATableRowKeepsExperienceZero) {
    // The level table has rows for levels 1 to 7 (level 7 from 2100); from
    // level 8 on there is no row. The new enemy, the restored one and a
    // level change all keep experience 0 there, as the live enemy has it.
    for (const std::int32_t level : {8, 9, 32767}) {
        SCOPED_TRACE(level);
        EXPECT_EQ(enemy(level)->state().levels.experience, 0);
        unit::enemy_state_t state;
        state.levels = {level, level, 0};
        state.hp = 40;
        auto back = restored(unit::write_enemy_image(state));
        EXPECT_EQ(back->level(), level);
        EXPECT_EQ(back->state().levels.experience, 0);
        // Starting at level 7 gives the unit 2100 experience, so the 0 afterwards proves that the
        // old value is cleared and not just left alone. Going back to level 5, which has a row,
        // brings its first value, 1000.
        auto moved = enemy(7);
        EXPECT_EQ(moved->state().levels.experience, 2100);
        moved->set_level(level);
        EXPECT_EQ(moved->state().levels.experience, 0);
        moved->set_level(5);
        EXPECT_EQ(moved->state().levels.experience, 1000);
    }
}

TEST_F(Enemy, TransformationIsRemembered) {
    auto e = enemy();
    EXPECT_TRUE(e->set_record(info::find_unitinf(other_form_id), 0, false, 0));
    EXPECT_EQ(e->state().transform, other_form_id);
    EXPECT_TRUE(e->set_record(enemy_row_, 1, false, 0));
    // Returning to the unit's own record stores 0 and not its id, so transform 0 means the unit
    // has its own form.
    EXPECT_EQ(e->state().transform, 0);
    EXPECT_EQ(e->side.foe & 0x04, 0x04);
    // The unit already has this record, so nothing changes and the answer is false.
    EXPECT_FALSE(e->set_record(enemy_row_, 1, false, 0));
}

// ---- queries

TEST_F(Enemy, FlagQueriesFollowTheRecordAndTheGroups) {
    const info::unitinf_t flagged = battle_kit::unit_row({.id = 503, .flags_70 = 0x02});
    // The row's bit is enough for both flag queries and trait_d, but not for trait_b. A condition
    // entry of id 0x24000019 turns all of them on, even on a plain row.
    struct case_t {
        const info::unitinf_t* record;
        bool group;
        bool flagged, b, d;
    };
    const case_t cases[] = {
        {enemy_row_, false, false, false, false},
        {&flagged, false, true, false, true},
        {enemy_row_, true, true, true, true},
    };
    for (const case_t& c : cases) {
        auto e = tavrin::battle::make_enemy_unit(fresh(1, {}, c.record));
        if (c.group) {
            e->granted_passives()->insert(data::make_condition_entry(0x24000019, 0, 1.0));
        }
        EXPECT_EQ(e->is_record_flagged(), c.flagged);
        EXPECT_EQ(e->is_record_flagged_alt(), c.flagged);
        EXPECT_EQ(e->trait_b(), c.b);
        EXPECT_EQ(e->in_group_24000019(nullptr), c.b);
        EXPECT_EQ(e->trait_d(), c.d);
    }
}

TEST_F(Enemy, SightComesFromTheConfigurationAndIsKept) {
    auto e = enemy();
    EXPECT_EQ(e->sight(), (unit::sight_t{2, false}));
    gamedata_test::write_config_cells(tree_, {{96, 5}});
    // The first call keeps its answer, so the new value in cell 96 has no effect until
    // clear_caches. Code that changes the configuration during a battle must clear them as well.
    EXPECT_EQ(e->sight(), (unit::sight_t{2, false}));
    e->clear_caches();
    EXPECT_EQ(e->sight(), (unit::sight_t{5, false}));
}

TEST_F(Enemy, TargetableUnlessHiddenOrOffTheFloor) {
    struct case_t {
        std::int32_t x;
        std::uint8_t foe;
        bool targetable;
    };
    // An x of -1 puts the unit off the floor and makes it untargetable, unless foe bit 0 is set.
    const case_t cases[] = {{0, 0, true}, {-1, 0, false}, {-1, 0x01, true}};
    for (const case_t& c : cases) {
        unit::side_t side;
        side.foe = c.foe;
        unit::enemy_init_record_t record = fresh(1, side);
        record.x = c.x;
        EXPECT_EQ(tavrin::battle::make_enemy_unit(record)->is_targetable(), c.targetable) << c.x;
    }
}

// ---- scrambling

TEST_F(Enemy, ScrambleAdvancesEveryStreamByTheSharedCounter) {
    HighResolutionClockSource clock_at_zero;
    // A clock fixed at 0 leaves the counter as the only thing that can vary the number of steps.
    clock_at_zero.milliseconds = [] { return 0u; };
    SetHighResolutionClockSourceForTesting(clock_at_zero);
    for (const std::uint8_t foe : {std::uint8_t{0x02}, std::uint8_t{0}}) {
        unit::side_t side;
        side.foe = foe;
        auto e = enemy(1, side);
        tavrin::battle::logic::ai_t* ai = tavrin::battle::logic::ai_of(*e);
        // The extra stream is held by pointer and may be absent, so the test gives the unit one to
        // bring it into the count.
        ai->extra_stream = std::make_unique<tavrin::battle::logic::stream_t>(77u);
        auto& globals = *battle().globals;
        globals.per_battle.scramble_counter = 0;
        // These copies are taken before the call and moved by hand below, to be compared with what
        // scramble did.
        auto own = e->seeds;
        auto streams = ai->stream;
        auto extra = *ai->extra_stream;
        e->scramble(globals, 0);
        // Only the case with foe bit 1 moves. Its steps follow the counter, which starts at 0 and
        // grows by one per stream: the unit's own seeds take 0 steps and look untouched, stream k
        // takes k + 1, the extra stream 5, and the counter ends at 6.
        const bool moves = foe != 0;
        if (moves) {
            for (std::size_t k = 0; k < streams.size(); ++k) {
                streams[k].discard(k + 1);
            }
            extra.discard(5);
        }
        EXPECT_EQ(e->seeds, own);
        EXPECT_EQ(ai->stream, streams);
        EXPECT_EQ(*ai->extra_stream, extra);
        EXPECT_EQ(globals.per_battle.scramble_counter, moves ? 6u : 0u);
    }
}

// ---- carried items

TEST_F(Enemy, CarriedItemsGoToTheFrontAndComeOffInOrder) {
    auto e = enemy();
    e->carry_item(item(item_a));
    e->carry_item(item(item_b));
    EXPECT_EQ(ids_of(e->state().carried), (std::vector<std::int32_t>{item_b, item_a}));
    EXPECT_TRUE(e->any_carried_item([](const data::item_t& i) { return i.id == item_a; }));
    // Without a match the answer is an empty item with id 0, and the list stays as it was. Callers
    // must test the id before using the item.
    EXPECT_EQ(e->take_carried_item_if([](data::item_t& i) { return i.id == 12345; }).id, 0);
    EXPECT_EQ(e->state().carried.size(), 2u);
    EXPECT_EQ(ids_of(e->take_carried_items()), (std::vector<std::int32_t>{item_b, item_a}));
    EXPECT_TRUE(e->state().carried.empty());
    EXPECT_FALSE(e->any_carried_item([](const data::item_t&) { return true; }));
}

TEST_F(Enemy, AWornItemIsCarriedUnworn) {
    auto e = enemy();
    data::item_t worn = item(carried_sword);
    ASSERT_TRUE(worn.is_unique());
    // The owner marks the item as worn by unit 10. carry_item clears it, so an item taken from the
    // enemy later is not still tied to its former wearer.
    worn.owner = 10;
    e->carry_item(worn);
    const data::item_t taken =
        e->take_carried_item_if([](data::item_t& i) { return i.id == carried_sword; });
    EXPECT_EQ(taken.id, carried_sword);
    EXPECT_EQ(taken.owner, 0);
}

// ---- money

TEST_F(Enemy, MoneyEdges) {
    const info::skillinf_t row3 = money_row(3);
    const info::skillinf_t row4 = money_row(4);
    info::skillinf_t other = money_row(4);
    other.set_i32_at(28, 61);

    auto e = enemy();
    // The answer is the amount really added. Taking with row3 then removes its count of 3, as
    // neither the 5 held nor the limit of 10 is lower, and 2 stay.
    EXPECT_EQ(e->add_money(5), 5);
    EXPECT_EQ(e->take_money(row3, 10), 3);
    EXPECT_EQ(e->money_of(&row3), 2);

    // Until its money is settled, a unit answers with the count of the row it is asked about: 4
    // for the money row, 0 for the row of another kind. Asking settles nothing.
    auto unset = enemy();
    EXPECT_EQ(unset->money_of(&row4), 4);
    EXPECT_EQ(unset->money_of(&other), 0);
    EXPECT_EQ(unset->take_money(other, 10), 0);
    EXPECT_EQ(unset->take_all_money(), 0);
    // The first taking with a money row settles the amount: 4 are handed out and 0 stored. The
    // next taking finds the stored 0 and does not hand out the row's count again. The two empty
    // takings before it settled nothing.
    EXPECT_EQ(unset->take_money(row4, 10), 4);
    EXPECT_TRUE(unset->state().has_money);
    EXPECT_EQ(unset->state().money, 0);
    EXPECT_EQ(unset->take_money(row4, 10), 0);

    auto rich = enemy();
    // This leaves room for 647 more, so adding 1000 stores the largest value and answers 647. A
    // negative amount is ignored and answers 0.
    rich->add_money(2147483647 - 647);
    EXPECT_EQ(rich->add_money(1000), 647);
    EXPECT_EQ(rich->state().money, 2147483647);
    EXPECT_EQ(rich->add_money(-5), 0);
    EXPECT_EQ(rich->take_all_money(), 2147483647);
    EXPECT_EQ(rich->take_all_money(), 0);
}

}  // namespace
