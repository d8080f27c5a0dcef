// The game data's questions to the scripts without the script side: no
// calls are installed in this program, so nothing answers.

#include <gtest/gtest.h>

#include "gamedata/script_numbers.h"

namespace {

namespace data = tavrin::data;

TEST(ScriptNumbers, WithoutInstalledCallsNothingAnswers) {
    EXPECT_FALSE(data::script_state_exists());
    EXPECT_FALSE(data::call_script_number("SpiritInit").has_value());
    EXPECT_FALSE(data::call_script_numbers("DAT_GetStorageSettings", 3).has_value());
    EXPECT_EQ(data::spirit_init_value(), 1);
}

TEST(ScriptNumbers, InstalledCallsAnswerUntilTakenOut) {
    static const data::script_calls_t calls{
        [] { return true; },
        [](const char*, int count) { return std::optional(std::vector<double>(count, 7.9)); }};
    data::set_script_calls(&calls);
    EXPECT_TRUE(data::script_state_exists());
    EXPECT_EQ(data::call_script_number("SpiritInit"), 7.9);
    EXPECT_EQ(data::spirit_init_value(), 7);
    data::set_script_calls(nullptr);
    EXPECT_FALSE(data::script_state_exists());
    EXPECT_EQ(data::spirit_init_value(), 1);
}

}  // namespace
