// The decision code's applicability tests of the floor states: 0 the
// effect takes hold on the target, 2 it does not.

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "battle/rules/logic/action/field_states/field_state_actions.h"
#include "battle/state/data/floor_settings.h"
#include "field_board.h"

namespace battle_field_usability {

using namespace field_board;

// Places a user and a target on the board and asks the rating functions whether the row is worth
// using on that target. The floor states are put straight into the settings, without running an
// action, so a rating depends just on the slots, sides, positions and traps a test sets up. rate()
// picks the rating function by the row's kind, and at() hands out units with fresh serials.
class Usability : public Board {
protected:
    std::shared_ptr<battle_kit::test_unit_t> at(std::uint8_t ally, std::uint8_t foe, std::int32_t x,
                                                std::int32_t y, std::int32_t record = monster_id) {
        return unit_at(next_serial_++, sides(ally, foe), x, y, record);
    }
    // Builds a row with 0 turns for the kind and passes it to the matching rating. A kind without
    // a case of its own falls to the loss rating, which is how 56 gets there, so a new kind needs
    // its own case.
    std::int32_t rate(std::int32_t kind, unit::unit_t& user, unit::unit_t& target) {
        const info::skillinf_t row = state_row(kind, 0);
        switch (kind) {
            case 31:
                return logic::alert_rating(user, target, row, 0);
            case 81:
                return logic::anacoustic_rating(user, target, row, 0);
            case 52:
                return logic::dealert_rating(user, target, row, 0);
            case 82:
                return logic::deanacoustic_rating(user, target, row, 0);
            default:
                return logic::loss_rating(user, target, row, 0);
        }
    }
    tavrin::battle::floor_settings_t& settings() { return battle().floor_settings; }

    // Counts up from 0x20000001 for units, while the traps in these tests take serials from
    // 0x30000001.
    std::uint32_t next_serial_ = 0x20000001;
};

// The enemy reach: an enemy user, a target of neither side that is not
// untouchable, footprints touching (diagonal contact included) unless the
// user has hostile bit 1.
TEST_F(Usability, TheEnemyReachTestAsksTouchingFootprints) {
    struct case_t {
        std::uint8_t user_ally;
        std::uint8_t user_foe;
        std::uint8_t target_foe;
        std::int32_t target_x;
        std::int32_t target_y;
        std::int32_t target_record;
        bool reach;
    };
    // The user stands on (2, 2). A target on (3, 3) touches it at the corner, and one on (4, 2)
    // leaves a free column between. With hostile bits 0x03 the target seven columns away is
    // reached too. An ally bit on the user refuses even the touching target.
    for (const case_t c : {case_t{0, 0x01, 0, 3, 3, hero_id, true},   // diagonal
                           case_t{0, 0x01, 0, 2, 3, hero_id, true},   // below
                           case_t{0, 0x01, 0, 4, 2, hero_id, false},  // two cells off
                           case_t{0, 0x03, 0, 9, 3, hero_id, true},   // bit 1 reaches all
                           case_t{0x01, 0x01, 0, 3, 3, hero_id, false},
                           case_t{0, 0x01, 0x01, 3, 3, monster_id, false},
                           case_t{0, 0x01, 0, 3, 3, untouchable_id, false}}) {
        auto user = at(c.user_ally, c.user_foe, 2, 2);
        auto target = at(0x01, c.target_foe, c.target_x, c.target_y, c.target_record);
        EXPECT_EQ(logic::enemy_reach_test(*user, *target), c.reach)
            << int(c.user_foe) << " " << c.target_x << "," << c.target_y;
        // With no state running and no trap placed, reach alone decides both starting ratings.
        EXPECT_EQ(rate(31, *user, *target), c.reach ? 0 : 2);
        EXPECT_EQ(rate(81, *user, *target), c.reach ? 0 : 2);
    }
}

// A companion target is reached as the player is; the state already on,
// or one of the two alone on a kind-5 trap, keeps the state unused.
TEST_F(Usability, AStartingStateIsNotUsedWhileItIsOnOrAcrossAKind5Trap) {
    auto user = at(0, 0x01, 2, 2);
    auto target = at(0x02, 0, 3, 3, hero_id);
    EXPECT_EQ(rate(31, *user, *target), 0);
    // An empty state object is enough to count as running. It blocks a second alert but not the
    // silence, since each start looks at its own slot.
    settings().alert = std::make_unique<tavrin::battle::alert_state_t>();
    EXPECT_EQ(rate(31, *user, *target), 2);
    EXPECT_EQ(rate(81, *user, *target), 0);
    // Cleared so that the results below come from the traps and not from a running alert.
    settings().alert.reset();
    // Exactly one of the two on a kind-5 trap; another trap kind counts
    // as none.
    trap_at(0x30000001, 3, 3, false, safe_trap_id);
    EXPECT_EQ(rate(31, *user, *target), 2);
    EXPECT_EQ(rate(81, *user, *target), 2);
    // Now user and target both stand on a kind-5 trap, so they no longer differ and the state is
    // used again.
    trap_at(0x30000002, 2, 2, false, safe_trap_id);
    EXPECT_EQ(rate(31, *user, *target), 0);
    // This user touches the target on (3, 3) but stands on a trap of another kind. The target is
    // then the one unit on a kind-5 trap, which gives 2.
    auto other_user = at(0, 0x01, 4, 3);
    trap_at(0x30000003, 4, 3, false, plain_trap_id);
    EXPECT_EQ(rate(31, *other_user, *target), 2);
}

TEST_F(Usability, AnEndingStateIsUsedByFriendlyUsersWhileTheStateIsOn) {
    struct case_t {
        std::int32_t kind;
        std::uint8_t ally;
        bool alert_on;
        bool silence_on;
        std::int32_t code;
    };
    // Each ending looks at its own state: 52 with the silence alone running gives 2, as does 82
    // with the alert alone. A user without an ally bit gets 2 even while both run.
    for (const case_t c : {case_t{52, 0x00, true, true, 2}, case_t{52, 0x02, true, false, 0},
                           case_t{52, 0x01, false, true, 2}, case_t{82, 0x00, true, true, 2},
                           case_t{82, 0x02, false, true, 0}, case_t{82, 0x02, true, false, 2}}) {
        settings().alert.reset();
        settings().anacoustic.reset();
        if (c.alert_on) {
            settings().alert = std::make_unique<tavrin::battle::alert_state_t>();
        }
        if (c.silence_on) {
            settings().anacoustic = std::make_unique<tavrin::battle::alert_state_t>();
        }
        // The hostile bit is set just when there is no ally bit, so each user belongs to one side.
        auto user = at(c.ally, c.ally == 0 ? 0x01 : 0, 2, 2);
        // Five columns from the user, yet matching cases still give 0: ending a state asks for no
        // contact with the target.
        auto target = at(0, 0x01, 7, 1);
        EXPECT_EQ(rate(c.kind, *user, *target), c.code) << c.kind << " " << int(c.ally);
    }
}

TEST_F(Usability, TheLossIsUsedOnAdjacentTargetsWhileItIsOff) {
    struct case_t {
        bool loss_on;
        std::uint8_t user_ally;
        std::uint8_t user_foe;
        std::uint8_t target_foe;
        std::int32_t target_record;
        std::int32_t target_x;
        std::int32_t code;
    };
    // On row 2, x = 3 touches the user on (2, 2) and x = 4 does not. Hostile bits 0x03 lift that
    // limit, as x = 9 shows, but not the block of a loss already running.
    for (const case_t c :
         {case_t{false, 0, 0x01, 0, hero_id, 3, 0}, case_t{false, 0, 0x01, 0, hero_id, 4, 2},
          case_t{false, 0, 0x03, 0, hero_id, 9, 0}, case_t{true, 0, 0x03, 0, hero_id, 3, 2},
          case_t{false, 0x02, 0x01, 0, hero_id, 3, 2},
          case_t{false, 0, 0x01, 0, untouchable_id, 3, 2},
          case_t{false, 0, 0x01, 0x01, hero_id, 3, 2}}) {
        // The fourth case leaves a loss running. Without this reset the three cases after it would
        // get their 2 from that loss and no longer test the user's side, the untouchable target or
        // the target's hostile bit.
        settings().loss.reset();
        if (c.loss_on) {
            settings().loss = std::make_unique<tavrin::battle::loss_state_t>();
        }
        auto user = at(c.user_ally, c.user_foe, 2, 2);
        auto target = at(0x01, c.target_foe, c.target_x, 2, c.target_record);
        EXPECT_EQ(rate(56, *user, *target), c.code) << c.loss_on << " " << c.target_x;
    }
}

}  // namespace battle_field_usability
