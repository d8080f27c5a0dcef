#include "battle/logic/ai/skill/ai_score.h"

#include <gtest/gtest.h>

namespace {

TEST(Score, TheShotTypeDefaultsToNoPresetFacing) {
    const tavrin::battle::logic::score_shot_t shot;
    EXPECT_EQ(shot.direction, -1);
    EXPECT_FALSE(shot.basic_only);
}

}  // namespace
