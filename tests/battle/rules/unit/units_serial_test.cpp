// Unit creation: serials, seeds, what a replacing unit takes over, the
// construction of a unit, its side grade, the scramble of random states and
// the order in which a unit releases its parts.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/seeds.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/state.h"
#include "tools/battle_kit/state/settable_unit.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace {

namespace unit = tavrin::battle::unit;
using battle_kit::unit_row;
using seed_words = std::array<std::uint32_t, 4>;

// These tests follow a unit from its init record through construction to its release.
// make_init_record advances the caller's counter and turns it into a serial, and that serial then
// picks and rotates the seed words, so the serial has to be known before the seed. A source unit,
// if given, hands over its shared states; without one those fields are cleared. The scramble tests
// use a second counter, kept in the battle globals, and pass the time in as an argument, so their
// results are fixed.
TEST(InitRecord, SerialsKeepTwentyFourBitsOfTheCounter) {
    struct case_t {
        std::uint32_t counter;
        std::uint32_t serial;
    };
    // The serial is 0x20000000 plus the low 24 bits of the counter: 0x1234567 keeps 0x234567 and
    // gives 0x20234567. Counter 0x1000000 gives the same serial as 0, so serials from the counter
    // alone repeat after 2^24 units.
    const case_t cases[] = {
        {0, 0x20000000},         {1, 0x20000001},         {0xFFFFFF, 0x20FFFFFF},
        {0x1000000, 0x20000000}, {0x1234567, 0x20234567}, {0xFFFFFFFF, 0x20FFFFFF},
    };
    for (const case_t& c : cases) {
        // A copy, because make_init_record advances the counter it is given and the case is const.
        std::uint32_t counter = c.counter;
        unit::init_record_t record;
        make_init_record(record, nullptr, counter, nullptr, {0, 0}, 0, {}, {1, 2, 3, 4}, nullptr);
        EXPECT_EQ(record.serial, c.serial) << std::hex << c.counter;
        // The counter itself keeps all 32 bits; after 0xFFFFFFFF both sides wrap to 0.
        EXPECT_EQ(counter, c.counter + 1) << std::hex << c.counter;
    }
}

TEST(InitRecord, SeedWordsAreRotatedByTheSerial) {
    // Serial 0x20000001 = 536870913: q = 536870913 / 7 = 76695844, so the
    // high word is word q mod 4 = 0 rotated by q mod 32 = 4; the low word is
    // word 536870913 mod 4 = 1 rotated by 536870913 mod 31 = 17 (2^29 = 16
    // mod 31, as 2^5 = 1 mod 31).
    //   rotl(0xF0000000, 4) = 0x0000000F, rotl(1, 17) = 0x00020000.
    // Serial 0x20000005 = 536870917: q = 76695845, word 1 rotated by 5;
    // word 1 again (mod 4) rotated by 21 (16 + 5).
    //   rotl(1, 5) = 0x20, rotl(1, 21) = 0x00200000.
    struct case_t {
        std::uint32_t serial;
        seed_words seeds;
        std::uint64_t state;
    };
    // In the first two cases the words not meant to be picked are 7, so a wrong pick changes the
    // state. The fourth case has 5 in words 2 and 3 and still gives the default: only the two
    // picked words count, not all four.
    const case_t cases[] = {
        {0x20000001, {0xF0000000, 1, 7, 7}, 0x0000000F00020000ull},
        {0x20000005, {7, 1, 7, 7}, 0x0000002000200000ull},
        // Only the high word is zero: kept as it is.
        {0x20000001, {0, 1, 0, 0}, 0x0000000000020000ull},
        // Both words zero: the default state.
        {0x20000001, {0, 0, 5, 5}, 0x0139408DCBBF7A44ull},
        {0x20000000, {0, 0, 0, 0}, 0x0139408DCBBF7A44ull},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(unit::make_unit_seed(c.serial, c.seeds), c.state) << std::hex << c.serial;
    }
}

TEST(InitRecord, ZeroSeedWordsGiveEveryUnitTheDefaultState) {
    // The counter runs on through the loop, so serials 0x20000000 to 0x20000013 are tried, with
    // different picks and rotations of the zero words.
    std::uint32_t counter = 0;
    for (int i = 0; i < 20; ++i) {
        unit::init_record_t record;
        make_init_record(record, nullptr, counter, nullptr, {0, 0}, 0, {}, {0, 0, 0, 0}, nullptr);
        // A xorshift generator whose state is zero stays at zero forever, so this case needs a
        // default other than zero.
        EXPECT_EQ(record.seed, unit::default_seed) << i;
    }
}

TEST(InitRecord, FillsTheGivenValuesAndNothingElse) {
    const auto row = unit_row({.id = 40, .size = 2});
    // The serial comes from the battle, which passes over live serials.
    tavrin::battle::state_t battle;
    std::uint32_t counter = 5;
    unit::init_record_t record;
    // The record is filled with leftovers first, so the checks below show that a call without a
    // source clears them and does not just leave fresh fields empty.
    record.general = 99;
    record.hug = std::make_shared<unit::hug_t>();
    record.actor_attachment = std::make_shared<int>(1);
    // The battle has no units, so no serial is passed over and counter 5 gives 0x20000005. With
    // these words that is the second case worked out above, hence the seed 0x0000002000200000.
    make_init_record(record, &battle, counter, &row, {3, 4}, 6, unit::side_t{0, 1, 0, 0},
                     {7, 1, 7, 7}, nullptr);
    EXPECT_EQ(record.system.state, &battle);
    EXPECT_EQ(record.system.state->mode(), nullptr) << "a battle of its state alone has no system";
    EXPECT_EQ(record.serial, 0x20000005u);
    EXPECT_EQ(record.record, &row);
    EXPECT_EQ(record.x, 3);
    EXPECT_EQ(record.y, 4);
    EXPECT_EQ(record.dir, 6);
    EXPECT_EQ(record.seed, 0x0000002000200000ull);
    EXPECT_EQ(record.side, (unit::side_t{0, 1, 0, 0}));
    EXPECT_EQ(record.actor_attachment, nullptr);
    EXPECT_EQ(record.log, nullptr);
    EXPECT_EQ(record.ai, nullptr);
    EXPECT_EQ(record.pc, nullptr);
    EXPECT_EQ(record.general, 0);
    EXPECT_EQ(record.hug, nullptr);
}

TEST(InitRecord, AReplacingUnitTakesOverTheSourcesStates) {
    const auto row = unit_row({.id = 40});
    unit::init_record_t first;
    first.record = &row;
    first.serial = 0x20000009;
    first.actor_attachment = std::make_shared<int>(1);
    first.general = -12345;
    first.hug = std::make_shared<unit::hug_t>();
    // The logic states are only declared here: any shared pointer stands in.
    const auto owner = std::make_shared<int>(0);
    // This constructor shares the owner's count but stores a null pointer, so get() is null
    // although the object has an owner.
    first.log = std::shared_ptr<tavrin::battle::logic::log_t>(owner, nullptr);
    first.ai = std::shared_ptr<tavrin::battle::logic::ai_t>(owner, nullptr);
    first.pc = std::shared_ptr<tavrin::battle::logic::pc_t>(owner, nullptr);
    const auto source = battle_kit::make_test_unit(first);

    std::uint32_t counter = 0x33;
    unit::init_record_t record;
    make_init_record(record, nullptr, counter, &row, {1, 1}, 2, {}, {1, 2, 3, 4}, source.get());
    // The serial is not taken over: it comes from the counter, 0x33, and not from the source's
    // 0x20000009.
    EXPECT_EQ(record.serial, 0x20000033u);
    EXPECT_EQ(record.actor_attachment, first.actor_attachment);
    EXPECT_EQ(record.hug, first.hug);
    EXPECT_EQ(record.general, -12345);
    // Both stored pointers are null, so comparing them would also pass for unrelated owners. When
    // neither orders before the other by owner, they share one owner, which is what taking over
    // means here.
    EXPECT_FALSE(record.log.owner_before(first.log) || first.log.owner_before(record.log));
    EXPECT_FALSE(record.ai.owner_before(first.ai) || first.ai.owner_before(record.ai));
    EXPECT_FALSE(record.pc.owner_before(first.pc) || first.pc.owner_before(record.pc));
}

TEST(UnitConstruction, TheRecordsSizeMakesTheFootprint) {
    const auto row = unit_row({.id = 40, .size = 3});
    unit::init_record_t record;
    record.serial = 0x20000002;
    record.record = &row;
    record.x = 4;
    record.y = -2;
    record.dir = 5;
    record.seed = 0x1234;
    record.side = {2, 0, 7, 8};
    record.general = 3;
    const auto made = battle_kit::make_test_unit(record);
    EXPECT_EQ(made->serial, 0x20000002u);
    EXPECT_EQ(made->origin_record, &row);
    EXPECT_EQ(made->record, &row);
    EXPECT_EQ(made->size, 3);
    // The far corner lies one past the last cell: 4 + 3 = 7 and -2 + 3 = 1, so the unit covers
    // columns 4 to 6 and rows -2 to 0.
    EXPECT_EQ(made->footprint, (unit::cell_rect_t{4, -2, 7, 1}));
    EXPECT_EQ(made->area(), made->footprint);
    EXPECT_EQ(made->x, 4);
    EXPECT_EQ(made->y, -2);
    // The position refers to the footprint.
    made->footprint.x0 = 9;
    EXPECT_EQ(made->x, 9);
    EXPECT_EQ(made->dir, 5);
    EXPECT_EQ(made->seeds.state(), 0x1234u);
    EXPECT_EQ(made->side, (unit::side_t{2, 0, 7, 8}));
    // The first byte of the side is the lowest byte of the word, so 2, 0, 7, 8 reads as
    // 0x08070002.
    EXPECT_EQ(made->side.word(), 0x08070002u);
    EXPECT_EQ(made->general, 3);
    EXPECT_EQ(made->hug, nullptr);
    EXPECT_TRUE(made->hugged_by.expired());
    EXPECT_TRUE(made->warps.empty());
    EXPECT_FALSE(made->special_state);
    EXPECT_TRUE(made->lock_token.expired());
    EXPECT_EQ(made->basic_attack_record, nullptr);
    EXPECT_EQ(made->common_set, nullptr);
    EXPECT_EQ(made->pseudo_skill, nullptr);
    EXPECT_EQ(made->skill_cache.table, nullptr);
    EXPECT_EQ(made->stats_cache, (unit::stat_block_t{0, 0, 0, 0}));
    EXPECT_EQ(made->shared_unit(), made);
}

TEST(SideFlags, EnemySideGradeByTheFoeByte) {
    struct case_t {
        unit::side_t side;
        std::int32_t grade;
    };
    // The grade does not grow with the foe byte: 2 and 3 give 2, while 1 and 4 give 1. The last
    // case sets only the first byte, which has no effect on the grade.
    const case_t cases[] = {
        {{0, 3, 0, 0}, 2}, {{0, 1, 0, 0}, 1}, {{0, 0, 0, 0}, 0},
        {{0, 2, 0, 0}, 2}, {{0, 4, 0, 0}, 1}, {{1, 0, 0, 0}, 0},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(unit::enemy_side_grade(c.side), c.grade) << int(c.side.foe);
        // Both functions have to agree on each case, so a change to one needs the same change in
        // the other.
        EXPECT_EQ(unit::hostile_class(c.side), c.grade) << int(c.side.foe);
    }
    EXPECT_EQ(unit::side_t::from_word(0x08070201u), (unit::side_t{1, 2, 7, 8}));
}

TEST(Scramble, StepsFromTheCounterAndTheClock) {
    // (counter + t / 55) mod 13, unsigned, the counter advancing each time.
    struct case_t {
        std::uint32_t counter;
        std::uint32_t now_ms;
        std::uint32_t steps;
    };
    // The division drops the remainder, so 54 ms adds nothing and 110 ms adds 2. Two calls at the
    // same time still differ, because the counter moves on: counters 0 and 1 at 110 ms give 2 and
    // 3 steps. Zero steps is a possible result, as for counter 13 at time 0.
    const case_t cases[] = {
        {0, 110, 2},
        {1, 110, 3},
        {0, 54, 0},
        {12, 0, 12},
        {13, 0, 0},
        // 4294967295 / 55 = 78090314, which is 3 mod 13.
        {0, 0xFFFFFFFF, 3},
        // The sum wraps: 0xFFFFFFFF + 2 = 1.
        {0xFFFFFFFF, 110, 1},
    };
    for (const case_t& c : cases) {
        tavrin::battle::battle_globals_t globals;
        globals.per_battle.scramble_counter = c.counter;
        EXPECT_EQ(unit::scramble_steps(globals, c.now_ms), c.steps) << c.counter << " " << c.now_ms;
        EXPECT_EQ(globals.per_battle.scramble_counter, c.counter + 1);
    }
}

TEST(Scramble, AStateAdvancesByTheSteps) {
    tavrin::battle::battle_globals_t globals;
    tavrin::Xorshift::xorshift_t<64> state(0x0139408DCBBF7A44ull);
    tavrin::Xorshift::xorshift_t<64> expected = state;
    // Counter 0 at 110 ms gives (0 + 110 / 55) mod 13 = 2 steps, hence two calls of next.
    expected.next();
    expected.next();
    unit::scramble_state(state, globals, 110);
    EXPECT_EQ(state, expected);

    // The mixin's own scramble does the same; a unit's does nothing.
    unit::has_seeds_t seeds(0x0139408DCBBF7A44ull);
    // The call above left the counter at 1, which would give 3 steps; the reset brings it back to
    // 0 so that the same expected state applies.
    globals.reset_all();
    seeds.scramble(globals, 110);
    EXPECT_EQ(seeds.seeds, expected);
    EXPECT_EQ(globals.per_battle.scramble_counter, 1u);

    const auto row = unit_row({.id = 40});
    unit::init_record_t record;
    record.record = &row;
    record.seed = 0x0139408DCBBF7A44ull;
    const auto made = battle_kit::make_test_unit(record);
    made->scramble(globals, 110);
    EXPECT_EQ(made->seeds.state(), 0x0139408DCBBF7A44ull);
    // The 1 is left from the mixin's scramble: the unit's own scramble neither steps the state nor
    // uses up a count.
    EXPECT_EQ(globals.per_battle.scramble_counter, 1u);
}

// Records the order in which the pointers it made let go.
struct release_log_t {
    std::vector<std::string> released;

    template <class T>
    std::shared_ptr<T> make(const std::string& name) {
        // The name is recorded when the last copy lets go, not when the first does. The deleter
        // holds a pointer to this log, so the log has to outlive the pointers it made.
        const auto owner = std::shared_ptr<int>(new int(0), [this, name](int* p) {
            released.push_back(name);
            delete p;
        });
        // Only the int is ever deleted, so T may be void or a type that is merely declared. The
        // returned pointer is null and must not be dereferenced.
        return std::shared_ptr<T>(owner, nullptr);
    }
};

TEST(UnitDestruction, ReleasesItsPartsInOrder) {
    release_log_t log;
    const auto row = unit_row({.id = 40});
    unit::init_record_t record;
    record.record = &row;
    record.actor_attachment = log.make<void>("attachment");
    record.log = log.make<tavrin::battle::logic::log_t>("log");
    record.ai = log.make<tavrin::battle::logic::ai_t>("ai");
    record.pc = log.make<tavrin::battle::logic::pc_t>("pc");
    // The hug is a real object, unlike the null pointers from make, so its deleter both records
    // the name and deletes it.
    record.hug = std::shared_ptr<unit::hug_t>(new unit::hug_t, [&log](unit::hug_t* p) {
        log.released.push_back("hug");
        delete p;
    });
    auto made = battle_kit::make_test_unit(record);
    made->common_set = log.make<const tavrin::data::extra_passives_t>("common set");
    // The init record still shares the parts with the unit. Without clearing it, its copies would
    // keep them alive past the reset and only "common set" would be recorded.
    record = unit::init_record_t{};
    made.reset();
    // C++ destroys members and bases in reverse order of declaration, so moving one of these parts
    // within the unit's classes can change this list. The order differs from the one in which the
    // record was filled above.
    EXPECT_EQ(log.released,
              (std::vector<std::string>{"common set", "hug", "pc", "log", "ai", "attachment"}));
}

}  // namespace
