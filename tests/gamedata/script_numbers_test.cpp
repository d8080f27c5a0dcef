// The game data's questions to the scripts without the script side: no
// calls are installed in this program, so nothing answers.

#include <gtest/gtest.h>

#include "gamedata/common/script_numbers.h"

namespace {

namespace data = tavrin::data;

TEST(ScriptNumbers, WithoutInstalledCallsNothingAnswers) {
    EXPECT_FALSE(data::script_state_exists());
    EXPECT_FALSE(data::call_script_number("SpiritInit").has_value());
    EXPECT_FALSE(data::call_script_numbers("DAT_GetStorageSettings", 3).has_value());
    // With no answer from the scripts the value falls back to 1.
    EXPECT_EQ(data::spirit_init_value(), 1);
}

TEST(ScriptNumbers, InstalledCallsAnswerUntilTakenOut) {
    // Answers any name with count copies of 7.9, a value whose fraction shows which readers keep
    // it and which cut it.
    class calls_t final : public data::script_calls_port_t {
    public:
        bool state_exists() override { return true; }
        std::optional<std::vector<double>> numbers(const char*, int count) override {
            return std::vector<double>(count, 7.9);
        }
    } calls;
    // The port gets the address of a local object, so it has to be taken out again before the test
    // returns.
    InstallPort<data::script_calls_port_t>(&calls);
    EXPECT_TRUE(data::script_state_exists());
    EXPECT_EQ(data::call_script_number("SpiritInit"), 7.9);
    // 7.9 becomes 7: the fraction is cut, not rounded to 8.
    EXPECT_EQ(data::spirit_init_value(), 7);
    InstallPort<data::script_calls_port_t>(nullptr);
    EXPECT_FALSE(data::script_state_exists());
    EXPECT_EQ(data::spirit_init_value(), 1);
}

}  // namespace
