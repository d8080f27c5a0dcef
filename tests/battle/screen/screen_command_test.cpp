// The headless screen's commands: each form, the list, and the malformed
// ones, which are errors that name the command, never skipped.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/battle_kit/screen_command.h"

namespace {

using battle_kit::command_kind_t;
using battle_kit::screen_command_t;

// Feeds command texts to the parser and compares the outcome in full, either the parsed command or
// the exact error message. A good command is also written back, and the written form is the
// canonical one, which can differ from the text read. The list parser's error carries the single
// command's message behind the place of the bad entry.
struct good_command_case_t {
    const char* text;
    screen_command_t command;
    const char* written;
};

// Writing back drops extra blanks and puts skill ids in hexadecimal, so 268435457 and 0x10000001
// both end as "use-skill 0x10000001 6".
TEST(ScreenCommand, EachFormIsReadAndWrittenBack) {
    // The two numbers after the kind hold the arguments in order, and 0 where a form has none.
    // Pickup keeps on as 1 and off as 0.
    const std::vector<good_command_case_t> cases = {
        {"walk 2", {command_kind_t::walk, 2, 0}, "walk 2"},
        {"  walk   0 ", {command_kind_t::walk, 0, 0}, "walk 0"},
        {"walk 9", {command_kind_t::walk, 9, 0}, "walk 9"},
        {"wait", {command_kind_t::wait, 0, 0}, "wait"},
        {"attack", {command_kind_t::attack, 0, 0}, "attack"},
        {"use-skill 0x10000001 6",
         {command_kind_t::use_skill, 0x10000001, 6},
         "use-skill 0x10000001 6"},
        {"use-skill 268435457 6",
         {command_kind_t::use_skill, 0x10000001, 6},
         "use-skill 0x10000001 6"},
        {"use-item 3", {command_kind_t::use_item, 3, 0}, "use-item 3"},
        {"pickup on", {command_kind_t::pickup, 1, 0}, "pickup on"},
        {"pickup off", {command_kind_t::pickup, 0, 0}, "pickup off"},
        {"menu-use 1", {command_kind_t::menu_use, 1, 0}, "menu-use 1"},
        {"menu-throw 0 2", {command_kind_t::menu_throw, 0, 2}, "menu-throw 0 2"},
    };
    for (const auto& c : cases) {
        // A new command and error for each case keep the result of the one before from passing as
        // this one's.
        screen_command_t command;
        std::string error;
        ASSERT_TRUE(battle_kit::parse_screen_command(c.text, command, error))
            << c.text << ": " << error;
        // The unused numbers are compared too, so "wait" has to leave both at 0.
        EXPECT_EQ(command, c.command) << c.text;
        EXPECT_EQ(battle_kit::command_text(command), c.written);
    }
}

TEST(ScreenCommand, MalformedCommandsAreErrorsThatSayWhy) {
    // The number of words is checked before their values, so "use-skill 5" gets the usage text. A
    // number must fill its whole word, which rejects "2x", and 0x100000000 is one past the 32-bit
    // range. Directions have two limits: walk takes up to 15, use-skill only up to 7.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"walk", "malformed command \"walk\": usage walk D"},
        {"walk 16", "malformed command \"walk 16\": the direction is not a number from 0 to 15"},
        {"walk -1", "malformed command \"walk -1\": the direction is not a number from 0 to 15"},
        {"walk 2x", "malformed command \"walk 2x\": the direction is not a number from 0 to 15"},
        {"wait 1", "malformed command \"wait 1\": usage wait"},
        {"attack now", "malformed command \"attack now\": usage attack"},
        {"use-skill 5", "malformed command \"use-skill 5\": usage use-skill ID D"},
        {"use-skill 0 2",
         "malformed command \"use-skill 0 2\": the skill id is not a positive 32-bit number"},
        {"use-skill 0x100000000 2",
         "malformed command \"use-skill 0x100000000 2\": the skill id "
         "is not a positive 32-bit number"},
        {"use-skill 7 8",
         "malformed command \"use-skill 7 8\": the direction is not a number from 0 to 7"},
        {"use-item", "malformed command \"use-item\": usage use-item I"},
        {"use-item x", "malformed command \"use-item x\": the bag index is not a number from 0"},
        {"pickup yes", "malformed command \"pickup yes\": pickup takes on or off"},
        {"menu-throw 0 3",
         "malformed command \"menu-throw 0 3\": the release mode is not a number from 0 to 2"},
        {"menu-use", "malformed command \"menu-use\": usage menu-use I"},
        {"jump 2", "malformed command \"jump 2\": unknown command"},
        {"   ", "malformed command \"\": empty"},
    };
    for (const auto& [text, message] : cases) {
        screen_command_t command;
        std::string error;
        EXPECT_FALSE(battle_kit::parse_screen_command(text, command, error)) << text;
        // The whole message is compared, so a change of wording in the parser must be made here as
        // well.
        EXPECT_EQ(error, message);
    }
}

TEST(ScreenCommandList, EntriesAreSplitBySemicolonsAndLineBreaksSkippingEmptyOnes) {
    std::vector<screen_command_t> commands;
    std::string error;
    ASSERT_TRUE(battle_kit::parse_screen_commands("walk 2; wait;;\nattack\n  ", commands, error));
    EXPECT_EQ(commands, (std::vector<screen_command_t>{{command_kind_t::walk, 2, 0},
                                                       {command_kind_t::wait, 0, 0},
                                                       {command_kind_t::attack, 0, 0}}));
    // The vector still holds three commands from the call above, so this shows that a parse
    // replaces the old contents, and that an empty text is a valid, empty list.
    ASSERT_TRUE(battle_kit::parse_screen_commands("", commands, error));
    EXPECT_TRUE(commands.empty());
}

TEST(ScreenCommandList, ABadEntryRejectsTheWholeListAndNamesItsPlace) {
    // Starts with one command so that the final check can tell a cleared list from one never
    // touched.
    std::vector<screen_command_t> commands = {{command_kind_t::wait, 0, 0}};
    std::string error;
    EXPECT_FALSE(battle_kit::parse_screen_commands("walk 2;; run 3; wait", commands, error));
    // "run 3" is the third piece of the text, but the empty piece before it is not counted and
    // places start at 1, so it is command 2.
    EXPECT_EQ(error, "command 2: malformed command \"run 3\": unknown command");
    EXPECT_TRUE(commands.empty());
}

}  // namespace
