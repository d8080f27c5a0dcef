// A unit's two skill caches: the basic attack (kind-94 passives, the master
// record's level window, none) with its range request, and the usable-skill
// table (the kind-94 substitute, remover pairs, the pseudo skills of grade-2
// enemies, the bogey filter, the nested slot and the reach).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "battle/kit/state/range_rows.h"
#include "battle/rules/unit/skill_reach.h"
#include "battle/rules/unit/unit.h"
#include "gamedata/saves/reset.h"
#include "tools/battle_kit/state/game_seeder.h"
#include "tools/battle_kit/state/unit_rows.h"
#include "unit_data_fixture.h"

namespace battle_passives_skills_test {

namespace {

using namespace unit_data;
namespace unit = tavrin::battle::unit;
using unit::side_t;

// This is the id under which the tests file their passive rows. give_own hands it to a unit, which
// then owns those passives.
constexpr std::int32_t own_carrier = 0x7000;
constexpr std::int32_t slash = 0x22000200;
constexpr std::int32_t stab = 0x22000201;
constexpr std::int32_t bite = 0x22000202;
constexpr std::int32_t heal = 0x22000203;
constexpr std::int32_t heal_plus = 0x22000204;
// No skill row is written for this id, although the master record lists it. An attack that
// resolves to it has an id but a null record.
constexpr std::int32_t basic_entry = 0x10000001;

// SetUp writes one set of skills, master entries and remover pairs, and the tests vary what a unit
// makes of them through its best level, its side and its passives. The results are cached in the
// unit, so a test sets these inputs before its first query, or drops the caches.
class UnitSkills : public UnitData {
protected:
    void SetUp() override {
        UnitData::SetUp();
        write_skills({skill(slash, 10, 0x40, 0x20, 0, 77), skill(stab, 84, 0x80),
                      skill(bite, 0x220000F5, 0x20), skill(heal, 10), skill(heal_plus, 10)});
        // An entry gives the skill, its level window and its rate. Best level 1 allows the basic
        // entry, stab and heal, and level 3 adds heal_plus. At level 6 slash is in and stab, whose
        // window ends at 5, is out.
        write_masters({master(5, {{basic_entry, 1, 99, 50.0f},
                                  {stab, 1, 5, 10.0f},
                                  {slash, 5, 99, 20.0f},
                                  {heal, 1, 99, 30.0f},
                                  {heal_plus, 3, 99, 40.0f}})});
        // The second pair names 0x22000999, which the master record does not teach, so it has to
        // leave stab in the list.
        write_removers({remover(heal, heal_plus), remover(stab, 0x22000999)});
    }

    static std::vector<std::int32_t> ids(const unit::skill_table_t& table) {
        std::vector<std::int32_t> out;
        for (const auto& candidate : table.candidates) {
            out.push_back(candidate.entry.skill_id());
        }
        return out;
    }

    const info::unitinf_t record_ = battle_kit::unit_row({.id = 5});
};

TEST_F(UnitSkills, TheBasicAttackComesFromTheFirstNonzeroKind94Value) {
    // The row with value 0 is passed over, and slash wins over stab because it comes first. The
    // kind-86 row does not compete and supplies the single extension counted below.
    write_passives({passive(own_carrier, 94, 0), passive(own_carrier, 94, slash),
                    passive(own_carrier, 94, stab), passive(own_carrier, 86, 1)});
    auto u = make_unit(&record_);
    give_own(*u, own_carrier);
    const unit::basic_attack_t& attack = u->basic_attack();
    EXPECT_EQ(attack.skill_id, slash);
    ASSERT_NE(attack.record, nullptr);
    EXPECT_EQ(attack.range_id, 10);
    EXPECT_EQ(u->basic_attack_flag, 1);

    // Flag bit 6 of byte 84, the range id, the kind-86 rows (byte 78 bit 5)
    // and the word at 16.
    tavrin::battle::logic::range_request_t request;
    std::int32_t second = 0;
    u->basic_attack_request(request, second);
    EXPECT_EQ(request.flag, 1);
    EXPECT_EQ(request.range_id, 10);
    EXPECT_EQ(request.extensions.size(), 1u);
    EXPECT_EQ(request.mark_a, 0);
    EXPECT_EQ(request.mark_b, 1);
    EXPECT_EQ(second, 77);
    const unit::basic_attack_info_t info = u->basic_attack_info();
    EXPECT_EQ(info.range_id, 10);
    EXPECT_EQ(info.second, 77);
    EXPECT_EQ(info.extensions.size(), 1u);
}

TEST_F(UnitSkills, WithoutKind94TheMasterWindowOfTheBestLevelDecides) {
    auto u = make_unit(&record_);
    // The windows of the basic entry, stab and heal all contain level 2, and the entry listed
    // first is taken.
    u->best_level_value = 2;
    // The basic entry itself (0x10000001) has no skill record.
    EXPECT_EQ(u->basic_attack().skill_id, basic_entry);
    EXPECT_EQ(u->basic_attack().record, nullptr);

    const info::unitinf_t other = battle_kit::unit_row({.id = 6});
    // The entry with skill id 0 comes first and its window fits, but it is skipped. Level 4 then
    // gives stab. At level 5, where the window of stab ends and that of slash begins, the pick is
    // slash.
    write_masters({master(6, {{0, 1, 99, 1.0f}, {stab, 1, 5, 1.0f}, {slash, 5, 99, 1.0f}})});
    auto v = make_unit(&other);
    v->best_level_value = 4;
    EXPECT_EQ(v->basic_attack().skill_id, stab);
    // Cached until the caches are dropped.
    v->best_level_value = 5;
    EXPECT_EQ(v->basic_attack().skill_id, stab);
    v->clear_caches();
    EXPECT_EQ(v->basic_attack().skill_id, slash);
}

TEST_F(UnitSkills, WithoutAnySkillTheBareAttackRange) {
    // No master record exists for id 9, so there is neither a passive nor a level window to choose
    // from.
    const info::unitinf_t lone = battle_kit::unit_row({.id = 9});
    auto u = make_unit(&lone);
    EXPECT_EQ(u->basic_attack().skill_id, 0);
    EXPECT_EQ(u->basic_attack().range_id, 0x22000001);
    const tavrin::battle::logic::range_request_t request = u->own_basic_attack_request();
    EXPECT_EQ(request.flag, 1);
    // The id in the request differs from the range_id of the attack above, so the request is not a
    // plain copy of the cached value.
    EXPECT_EQ(request.range_id, 0x220000F1);
    EXPECT_TRUE(request.extensions.empty());
    EXPECT_EQ(u->basic_attack_info().second, 0);
}

TEST_F(UnitSkills, RemoverPairsDropSupersededSkills) {
    auto u = make_unit(&record_);
    // At level 3 the windows let through the basic entry, stab, heal and heal_plus, and the
    // remover pair then takes heal out.
    u->best_level_value = 3;
    // heal_plus supersedes heal; stab's remover is not in the list.
    EXPECT_EQ(ids(u->usable_skills()), (std::vector<std::int32_t>{basic_entry, stab, heal_plus}));
    // Cached: the same table.
    EXPECT_EQ(&u->usable_skills(), &u->usable_skills());
}

TEST_F(UnitSkills, Kind94PointsAttackLikeEntriesAtTheSubstitute) {
    write_passives({passive(own_carrier, 94, slash)});
    auto u = make_unit(&record_);
    give_own(*u, own_carrier);
    u->best_level_value = 1;
    const unit::skill_table_t& table = u->usable_skills();
    // The basic entry and stab (byte 84 bit 7) stand for slash; the
    // substitute holds the last one's window and rate.
    EXPECT_EQ(ids(table), (std::vector<std::int32_t>{slash, slash, heal}));
    // Both candidates refer to one substitute object inside the unit's cache, so the later entry
    // overwrites what the earlier one wrote: the end level 5 and the weight 10 are those of stab.
    // The table must not be used after that cache is gone.
    EXPECT_EQ(table.candidates[0].entry, u->skill_cache.substitute.ref());
    EXPECT_EQ(table.candidates[1].entry, u->skill_cache.substitute.ref());
    EXPECT_EQ(u->skill_cache.substitute.ref().to(), 5);
    EXPECT_EQ(u->skill_cache.substitute.ref().weight(), 10.0f);
    EXPECT_EQ(u->skill_cache.flag, 1);
}

TEST_F(UnitSkills, ANestedCallUsesTheSecondSlotWithoutKind94) {
    write_passives({passive(own_carrier, 94, slash)});
    auto u = make_unit(&record_);
    give_own(*u, own_carrier);
    u->best_level_value = 1;
    // Setting the word by hand stands for a table that is already being built, as when the query
    // runs again inside itself.
    u->skill_cache.word = 1;
    const unit::skill_table_t& nested = u->usable_skills();
    EXPECT_EQ(ids(nested), (std::vector<std::int32_t>{basic_entry, stab, heal}));
    // The nested call fills its own slot and leaves the first one empty, so the outer call cannot
    // find a half-built table or one without the substitute.
    EXPECT_EQ(u->skill_cache_nested.table.get(), &nested);
    EXPECT_EQ(u->skill_cache.table, nullptr);
    EXPECT_EQ(u->skill_cache.word, 1);
    u->skill_cache.word = 0;
    // With the word back at 0 the first slot is built, and this time kind 94 applies, so slash
    // leads the list.
    EXPECT_EQ(ids(u->usable_skills()).front(), slash);
    EXPECT_EQ(u->skill_cache.word, 0);
}

TEST_F(UnitSkills, GradeTwoEnemiesAddThePseudoSkillOfTheFloorCount) {
    const info::unitinf_t lone = battle_kit::unit_row({.id = 9});
    const info::unitinf_t exempt = battle_kit::unit_row({.id = 9, .flags_75 = 0x04});
    for (std::int32_t n = 1; n <= 6; ++n) {
        state_.floor_count = n;
        // The table is cached per unit, so each floor count needs a new one. Counts 2 to 5 give
        // 0x10080003 to 0x10080006, while 1 and 6 give nothing.
        auto u = make_unit(&lone, side_t{0, side_t::foe_grade2});
        const std::vector<std::int32_t> expected = n >= 2 && n <= 5
                                                       ? std::vector<std::int32_t>{0x10080001 + n}
                                                       : std::vector<std::int32_t>{};
        EXPECT_EQ(ids(u->usable_skills()), expected) << "floor count " << n;
        if (!expected.empty()) {
            EXPECT_EQ(u->pseudo_skill->ref().to(), 32767);
            EXPECT_EQ(u->pseudo_skill->ref().weight(), 100.0f);
            EXPECT_EQ(u->usable_skills().candidates[0].flag, 1);
        }
        // The exempt row differs from the other in its byte 75 flag alone, and that is enough to
        // keep the pseudo skill out at all six counts.
        auto v = make_unit(&exempt, side_t{0, side_t::foe_grade2});
        EXPECT_TRUE(v->usable_skills().candidates.empty()) << "floor count " << n;
    }
}

TEST_F(UnitSkills, TheBogeyKeepsItsBasicAttackOrTheAttackLikeSkills) {
    write_passives({passive(own_carrier, 94, slash)});
    auto u = make_unit(&record_, side_t{side_t::ally_bogey, 0});
    give_own(*u, own_carrier);
    u->best_level_value = 6;
    // The substitute makes the basic entry slash: the list is that one.
    EXPECT_EQ(ids(u->usable_skills()), (std::vector<std::int32_t>{slash}));

    auto plain = make_unit(&record_, side_t{side_t::ally_bogey, 0});
    // Level 1 offers the basic entry, stab and heal. heal goes because it lacks bit 7 in byte 84.
    plain->best_level_value = 1;
    // No record for the basic attack (0x10000001): only stab (bit 7) stays.
    EXPECT_EQ(ids(plain->usable_skills()), (std::vector<std::int32_t>{stab}));
}

class SkillReach : public UnitSkills {
protected:
    void SetUp() override {
        UnitSkills::SetUp();
        const std::vector<std::uint8_t> bytes = battle_kit::range_fixture_document();
        // The range document has to be in place before a reach is asked for, because the offsets
        // of a range are looked up there.
        tree_.Write("data/btRange.dat", std::string(bytes.begin(), bytes.end()));
    }
    std::int32_t reach_of(const info::unitinf_t& record, std::vector<std::int32_t> skills,
                          side_t side = {}) {
        // The entries are completed in a loop of their own before a reference to them is taken.
        // Growing the vector can move its elements, which would leave references taken earlier
        // dangling.
        std::vector<unit::learn_entry_t> entries;
        for (const std::int32_t id : skills) {
            entries.emplace_back(id, 0, 99, 1.0f);
        }
        std::vector<tavrin::battle::logic::skill_candidate_t> list;
        for (const auto& entry : entries) {
            list.push_back({entry.ref(), 0, 1});
        }
        auto u = make_unit(&record, side);
        return tavrin::battle::logic::skill_reach(list, *u);
    }
};

TEST_F(SkillReach, TheFarthestOffsetOfTheRangesAtLeastThree) {
    // Range 10 of heal stays within the lower limit, so 3 is the result and not the length of that
    // range.
    EXPECT_EQ(reach_of(record_, {heal}), 3);
    // Range 84's row reaches {0, -5}.
    EXPECT_EQ(reach_of(record_, {heal, stab}), 5);
    // A reserved range id reaches cell 183's ten at once.
    EXPECT_EQ(reach_of(record_, {stab, bite}), 10);
    // Enemies count only skills with byte 84 bit 5.
    EXPECT_EQ(reach_of(record_, {stab, bite}, side_t{0, 1}), 10);
    // stab lacks bit 5, so for an enemy it is left out and the lower limit of 3 remains. In the
    // line above, bite has the bit and still gives 10.
    EXPECT_EQ(reach_of(record_, {stab}, side_t{0, 1}), 3);
    const info::unitinf_t far = battle_kit::unit_row({.id = 5, .flags_75 = 0x02});
    // The flag in byte 75 gives 20 even though heal alone reaches 3. The flag in byte 72 below
    // adds two cells instead, taking stab from 5 to 7.
    EXPECT_EQ(reach_of(far, {heal}), 20);
    const info::unitinf_t bonus = battle_kit::unit_row({.id = 5, .flags_72 = 0x08});
    EXPECT_EQ(reach_of(bonus, {stab}), 7);
}

TEST_F(SkillReach, TheTableCarriesTheReachOfItsCandidates) {
    auto u = make_unit(&record_);
    u->best_level_value = 1;
    // Level 1 allows the basic entry, stab and heal, and the 5 comes from stab, the farthest of
    // them.
    EXPECT_EQ(u->usable_skills().reach, 5);
}

TEST_F(UnitSkills, TheLockIsSharedWhileHeld) {
    auto u = make_unit(&record_);
    std::shared_ptr<std::int32_t> first = u->lock();
    EXPECT_EQ(*first, 1);
    EXPECT_EQ(u->lock(), first);
    // The unit keeps a weak token alone, so the lock ends with its last outside holder. A caller
    // has to store the returned pointer, or the lock is released at once.
    first.reset();
    EXPECT_TRUE(u->lock_token.expired());
    EXPECT_NE(u->lock(), nullptr);
}

TEST_F(UnitSkills, AResetOfTheGameDataRebuildsTheSkillCaches) {
    // The battle learns of the reset through its game link.
    battle_kit::game_seeder_t game;
    state_.attach_game(&game);
    auto u = make_unit(&record_);
    u->best_level_value = 6;
    // Both caches are filled before the reset. Otherwise the checks at the end would pass on a
    // first build and prove nothing about a rebuild.
    EXPECT_EQ(u->basic_attack().skill_id, basic_entry);
    EXPECT_EQ(u->usable_skills().candidates.size(), 3u);
    // The master and skill rows the caches point into are freed here.
    tavrin::data::reset_all();
    // The new rows teach slash alone, so an old cache would show at once. The test does not call
    // clear_caches(): the unit has to notice the reset by itself.
    write_masters({master(5, {{slash, 1, 99, 1.0f}})});
    write_skills({skill(slash, 10)});
    EXPECT_EQ(u->basic_attack().skill_id, slash);
    EXPECT_EQ(ids(u->usable_skills()), (std::vector<std::int32_t>{slash}));
}

}  // namespace

}  // namespace battle_passives_skills_test
