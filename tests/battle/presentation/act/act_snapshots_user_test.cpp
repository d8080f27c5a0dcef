// The acting unit's snapshot with real passive rows: its kind-86 rows for
// the act's skill, and, with the passive flag, its kind-32 values and its
// kind-95 values scaled by its kind-119 multipliers.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "battle/presentation/act/snapshot.h"
#include "battle/rules/unit/unit_data_fixture.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace act_snapshots_user {

using tavrin::battle::act::user_t;
using unit_data::passive;

constexpr std::int32_t carrier = 0x7100;

class ActSnapshotsUser : public unit_data::UnitData {
protected:
    const tavrin::info::unitinf_t row_ = battle_kit::unit_row({.id = 5});
};

TEST_F(ActSnapshotsUser, ThePassiveFlagFillsTheValuesAndTheSkillItsRows) {
    // Kind 32: values 7 (second value 3) and 0 (second value 7): sorted and
    // unique 3, 7. Kind 95: 4 and 0 (skipped), scaled by kind 119's 2 and 3.
    // Kind 86: one row, taken for a skill with bit 0x20 of byte 78.
    write_passives({passive(carrier, 32, 7, 0, 0, 3), passive(carrier, 32, 0, 0, 0, 7),
                    passive(carrier, 95, 4), passive(carrier, 95, 0),
                    passive(carrier, 119, 0, 2.0f, 3.0f), passive(carrier, 86, 2)});
    auto u = make_unit(&row_);
    give_own(*u, carrier);
    const auto flagged = unit_data::skill(0x22000100, 0x22000001, 0, 0x20);

    const user_t full(*u, false, true, &flagged);
    EXPECT_EQ(full.passive_values, (std::vector<std::int32_t>{3, 7}));
    EXPECT_EQ(full.scaled_passives, (std::vector<user_t::scaled_t>{{4, 2.0f, 3.0f}}));
    EXPECT_EQ(full.skill_passives.size(), 1u);

    const auto plain = unit_data::skill(0x22000101, 0x22000001);
    const user_t bare(*u, false, false, &plain);
    EXPECT_TRUE(bare.passive_values.empty());
    EXPECT_TRUE(bare.scaled_passives.empty());
    EXPECT_TRUE(bare.skill_passives.empty()) << "the skill does not add kind-86 rows";
}

}  // namespace act_snapshots_user
