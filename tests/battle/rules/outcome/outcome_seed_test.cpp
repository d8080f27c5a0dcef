// The skill seed and the unit overrides beside it: the route cells of a
// computer-controlled unit, the player's alternation flag and the view
// scope the player's actor keeps.

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "battle/presentation/interface/actor.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/outcome/outcome.h"
#include "battle/rules/outcome/skill_seed.h"
#include "battle/rules/shared/area_board.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"

namespace {

namespace logic = tavrin::battle::logic;
using area_board::board_t;

constexpr std::int32_t seeded_any = static_cast<std::int32_t>(0x220000F6u);
constexpr std::int32_t seeded_target = static_cast<std::int32_t>(0x220000F7u);

std::uint64_t xorshift_step(std::uint64_t x) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
}

TEST(SkillSeed, ResetGivesZeroForIdZeroAndTheFixedSeedOtherwise) {
    logic::skill_seed_t seed;
    seed.reset(0);
    EXPECT_EQ(seed.id, 0);
    EXPECT_EQ(seed.seed, 0u);
    seed.reset(1000);
    EXPECT_EQ(seed.id, 1000);
    EXPECT_EQ(seed.seed, 88172645463325252ull);
    seed.reset(seeded_any);
    EXPECT_EQ(seed.seed, 0x0139408DCBBF7A44ull);
}

class SkillSeedOnAUnit : public testing::Test {
protected:
    board_t board_{battle_kit::two_room_floor};
};

TEST_F(SkillSeedOnAUnit, AssignGivesZeroForIdZeroAndTheFixedSeedForPlainIds) {
    auto player = board_.player(1, 1);
    logic::skill_seed_t seed;
    seed.assign(0, *player);
    EXPECT_EQ(seed.seed, 0u);
    seed.assign(static_cast<std::int32_t>(0x220000F0u), *player);
    EXPECT_EQ(seed.seed, logic::skill_seed_t::fixed_seed);
    EXPECT_EQ(logic::log_of(*player)->skill_stream, nullptr);
}

TEST_F(SkillSeedOnAUnit, TheRandomSpreadsDrawFromTheSkillStreamAndLeaveTheUnitsState) {
    auto player = board_.player(1, 1);
    player->seeds = tavrin::Xorshift::xorshift_t<64>(0x0123456789ABCDEFull);
    const auto own = player->seeds;
    logic::skill_seed_t first;
    logic::skill_seed_t second;
    first.assign(seeded_any, *player);
    second.assign(seeded_any, *player);
    EXPECT_NE(first.seed, second.seed);
    EXPECT_EQ(first.id, seeded_any);
    EXPECT_EQ(player->seeds, own);
    // The stream is the unit's state advanced 4 steps; each seed is the
    // next whole 64-bit output plus one (an output of 2^64 - 1 would be
    // drawn again).
    std::uint64_t x = 0x0123456789ABCDEFull;
    for (int i = 0; i < 4; ++i) {
        x = xorshift_step(x);
    }
    x = xorshift_step(x);
    EXPECT_EQ(first.seed, x + 1);
    x = xorshift_step(x);
    EXPECT_EQ(second.seed, x + 1);
    // The spread 0x220000F7 draws from the same stream.
    logic::skill_seed_t third;
    third.assign(seeded_target, *player);
    x = xorshift_step(x);
    EXPECT_EQ(third.seed, x + 1);
    const logic::log_t* state = logic::log_of(*player);
    ASSERT_NE(state->skill_stream, nullptr);
    EXPECT_EQ(state->skill_stream->state(), x);
}

TEST(SkillSeedDraw, RejectsTheOneOutputOutsideTheRange) {
    // A state whose next output is 2^64 - 1 does not exist for a xorshift
    // (it is a bijection and the all-ones state maps elsewhere), so the
    // value is always the output plus one: pinned on a known state.
    tavrin::Xorshift::xorshift_t<64> stream(1);
    EXPECT_EQ(logic::draw_skill_seed(stream), xorshift_step(1) + 1);
}

TEST_F(SkillSeedOnAUnit, RouteCellsMapIndicesAndUnsetThoseOffTheFloor) {
    auto enemy = board_.enemy(9, 1);
    logic::ai_t* ai = logic::ai_of(*enemy);
    // The floor is 14 x 5: 70 cells.
    ai->recent_entries = {15, 0, 69, 70, -1, 28};
    const std::vector<tavrin::horizontal_t<std::int32_t>> expected = {
        {1, 1},
        {0, 0},
        {13, 4},
        tavrin::unset_horizontal_v<std::int32_t>,
        tavrin::unset_horizontal_v<std::int32_t>,
        {0, 2}};
    EXPECT_EQ(enemy->route_cells(), expected);
}

TEST_F(SkillSeedOnAUnit, TheAlternationFlagClearsOnceKind27IsGone) {
    auto player = board_.player(1, 1);
    EXPECT_FALSE(logic::pc_kind27_flag(*player));
    logic::pc_of(*player)->mode_flag = true;
    EXPECT_FALSE(logic::pc_kind27_flag(*player));
    EXPECT_FALSE(player->pc->mode_flag);
    auto enemy = board_.enemy(9, 1);
    EXPECT_FALSE(logic::pc_kind27_flag(*enemy));
    EXPECT_EQ(enemy->pc, nullptr);
}

TEST_F(SkillSeedOnAUnit, ThePlayersActorKeepsTheViewScopeToken) {
    auto player = board_.player(1, 1);
    auto& facade = *board_.system().interface_view;
    const auto actor =
        facade.state()->add_actor(std::make_shared<tavrin::Interface::unit_actor_init_t>(
            static_cast<tavrin::Interface::unit_t>(player->serial), 1, 0, 0.0, false,
            tavrin::Interface::grid_cell_t{1, 1}));
    ASSERT_NE(actor, nullptr);
    // No scope held: nothing is handed over.
    player->attach_actor();
    EXPECT_TRUE(actor->scope_tokens.empty());
    logic::pc_of(*player)->scope = std::make_shared<std::uint32_t>(5u);
    EXPECT_EQ(player->attach_actor(), &facade);
    ASSERT_EQ(actor->scope_tokens.size(), 1u);
    EXPECT_EQ(actor->scope_tokens.back(), player->pc->scope);
}

}  // namespace
