// The broadcasts over every unit of a battle that the debug words use: the
// companions' hit points with the footer and gauge updates in either order,
// and every companion raised to the full level.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/presentation/act/order.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/kinds/kinds_fixture.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/screen/screen_broadcasts.h"
#include "gamedata/sections/valet_sections.h"

namespace {

namespace unit = tavrin::battle::unit;
namespace data = tavrin::data;
namespace info = tavrin::info;

constexpr std::int32_t companion_a = 610;
constexpr std::int32_t companion_b = 611;

// SetUp writes the two unit rows first, because companion() looks its row up by id with
// find_unitinf. The tests then run a broadcast and compare the recorder's new lines with the calls
// they expect.
class WholeBattleBroadcasts : public kinds_test::Kinds {
protected:
    void SetUp() override {
        Kinds::SetUp();
        // The first base is the unit's maximum hit points. The two differ (80 and 60) so that a
        // bound taken from the wrong companion shows.
        rows_ = {battle_kit::unit_row({.id = companion_a, .bases = {80, 10, 4, 3}}),
                 battle_kit::unit_row({.id = companion_b, .bases = {60, 10, 4, 3}})};
        write_units_and_levels(rows_);
    }

    std::shared_ptr<unit::valet_unit_t> companion(std::int32_t id, std::int32_t order) {
        unit::side_t side;
        side.ally = unit::side_t::ally_valet;
        unit::valet_init_record_t record;
        // The cast assigns only the base part of the record, so party_order is set separately
        // below. The unit id is 0x20000100 plus the row id: 610 gives 536871778 and 611 gives
        // 536871779, the numbers in the expected calls.
        static_cast<unit::init_record_t&>(record) =
            init(0x20000100 + static_cast<std::uint32_t>(id), side, info::find_unitinf(id));
        record.party_order = order;
        auto made = tavrin::battle::make_valet_unit(record);
        battle().add_unit(made);
        battle().register_in_party_chain(made);
        return made;
    }

    // `from` is the recorder's line count taken before the action, which leaves out whatever setup
    // or an earlier case recorded.
    std::string recorded(std::size_t from) { return rig_.kit.recorder.text(from); }

    std::vector<info::unitinf_t> rows_;
};

// The calls the facade builds, in order.
std::vector<std::string> built(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    // The 6 is the length of "build ". On a last line without a newline, `end` is npos: substr
    // then takes the rest, and the next find from npos ends the loop.
    while ((at = text.find("build ", at)) != std::string::npos) {
        const std::size_t end = text.find('\n', at);
        out.push_back(text.substr(at + 6, end - at - 6));
        at = end;
    }
    return out;
}

struct hp_case_t {
    const char* name;
    double hp;
    // When true, set_valet_hp comes before animate_footer_hp for each companion; the pairs still
    // follow one another unit by unit.
    bool gauge_first;
    std::vector<std::string> calls;
};

TEST_F(WholeBattleBroadcasts, CompanionHitPointsQueueTheFooterAndTheGaugeInTheAskedOrder) {
    const std::vector<hp_case_t> cases = {
        {"footer first",
         25.0,
         false,
         {"animate_footer_hp(536871778, 0, 80, 25)", "set_valet_hp(536871778, 25, 80, false)",
          "animate_footer_hp(536871779, 0, 60, 25)", "set_valet_hp(536871779, 25, 60, false)"}},
        // Each companion's own maximum bounds the value.
        {"gauge first, above the maxima",
         500.0,
         true,
         {"set_valet_hp(536871778, 80, 80, false)", "animate_footer_hp(536871778, 0, 80, 80)",
          "set_valet_hp(536871779, 60, 60, false)", "animate_footer_hp(536871779, 0, 60, 60)"}},
    };
    auto a = companion(companion_a, 0);
    auto b = companion(companion_b, 1);
    // The player is no companion: untouched, nothing queued for it.
    auto hero = player();
    const double hero_hp = hero->hp();
    for (const hp_case_t& c : cases) {
        // The cases share the same units, so the second starts with both companions at 25 hit
        // points and has to raise them.
        const std::size_t from = rig_.kit.recorder.lines.size();
        tavrin::battle::broadcast_companion_hp(battle(), c.hp, c.gauge_first);
        // A value of 500 leaves 80 here and 60 for the other companion, while 25 is below both
        // maxima and is kept as it is.
        EXPECT_EQ(a->hp(), std::min(c.hp, a->max_hp())) << c.name;
        EXPECT_EQ(b->hp(), std::min(c.hp, b->max_hp())) << c.name;
        EXPECT_EQ(hero->hp(), hero_hp) << c.name;
        // Comparing the whole list also fails on an extra call, such as one for the player.
        EXPECT_EQ(built(recorded(from)), c.calls) << c.name;
    }
}

// Level 99, bounded by the companions' level cap; the best experience of
// each record follows its new experience, and each companion's state
// callback carries the new level.
TEST_F(WholeBattleBroadcasts, FullLevelRaisesEveryCompanionToTheCap) {
    auto a = companion(companion_a, 0);
    auto b = companion(companion_b, 1);
    // The second pass expects 40 from companions the first left at 99, so a level merely kept from
    // before would fail.
    for (const std::int32_t cap : {99, 40}) {
        rig_.game.valet_cap = cap;
        // Without this, a best experience left by the pass at 99 could stand in for the one this
        // pass must store.
        rig_.game.best_exps.clear();
        for (const std::int32_t id : {companion_a, companion_b}) {
            data::valet_record_t& record = rig_.game.valet_records[id];
            // Replacing the whole record drops the level and experience of the pass before.
            record = data::make_valet_record(id);
            record.level = {1, 1, 0};
        }
        const std::size_t from = rig_.kit.recorder.lines.size();
        tavrin::battle::broadcast_companions_full_level(battle());
        EXPECT_EQ(a->level(), cap);
        EXPECT_EQ(b->level(), cap);
        const std::string level = std::to_string(cap);
        EXPECT_EQ(built(recorded(from)),
                  (std::vector<std::string>{"set_valet_state(536871778, " + level + ")",
                                            "set_valet_state(536871779, " + level + ")"}));
        for (const std::int32_t id : {companion_a, companion_b}) {
            // Read back after the broadcast: above 0 shows that experience was granted, and the
            // best value must equal it exactly.
            const std::int32_t exp = rig_.game.valet_records[id].level.experience;
            EXPECT_GT(exp, 0) << cap;
            EXPECT_EQ(rig_.game.best_exp(id), exp) << cap;
        }
    }
}

}  // namespace
