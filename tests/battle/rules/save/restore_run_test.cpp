// A scripted battle saved after some commands through the quick save and
// the save flow, then loaded and restored by a script of its own, goes on
// as the battle that was never interrupted: the same orders after the save
// point and the same end state (serials compared by their rank, the act
// counters left out). A later clock moves the computer units' streams and
// two of the dungeon record's generators by the load's counts.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "battle/kit/script_table_run.h"
#include "support/temp_dir.h"
#include "tools/battle_kit/battle_state_dump.h"
#include "tools/battle_kit/kit_save.h"
#include "tools/battle_kit/state/game_seeder.h"

namespace {

using lines_t = std::vector<std::string>;

constexpr std::int64_t restore_run_turns = 12;
constexpr std::int64_t restore_run_save_at = 5;

lines_t restore_run_lines(const std::string& report) {
    lines_t out;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

// The lines starting with `prefix` from the command after the save point on.
lines_t after_save_point(const std::string& report, const std::string& prefix) {
    const std::string from = "  screen: command " + std::to_string(restore_run_save_at + 1) + ": ";
    lines_t out;
    bool on = false;
    for (const std::string& line : restore_run_lines(report)) {
        on = on || line.rfind(from, 0) == 0;
        if (on && line.rfind(prefix, 0) == 0) {
            out.push_back(line);
        }
    }
    return out;
}

lines_t orders_after_save_point(const std::string& report) {
    return after_save_point(report, "  order: ");
}

// The end state of the last hand-back.
lines_t end_state(const std::string& report) {
    lines_t out;
    for (const std::string& line : restore_run_lines(report)) {
        if (line.rfind("hand-back ", 0) == 0) {
            out.clear();
        }
        if (line.rfind("  state: ", 0) == 0) {
            out.push_back(line);
        }
    }
    return out;
}

// Serials (decimal in the orders, hex in the state) written as their rank
// among the serials the lines name; act counters left out.
lines_t by_serial_rank(const lines_t& lines) {
    static const std::regex serial(R"(\b(53687\d{4})\b|\b0x(2000[0-9A-F]{4})\b)");
    static const std::regex act(R"(act=\d+)");
    const auto value_of = [](const std::smatch& m) {
        return m[1].matched ? std::stoull(m[1].str()) : std::stoull(m[2].str(), nullptr, 16);
    };
    std::set<unsigned long long> serials;
    for (const std::string& line : lines) {
        for (auto it = std::sregex_iterator(line.begin(), line.end(), serial);
             it != std::sregex_iterator(); ++it) {
            serials.insert(value_of(*it));
        }
    }
    std::map<unsigned long long, std::size_t> rank;
    for (const unsigned long long s : serials) {
        rank.emplace(s, rank.size() + 1);
    }
    lines_t out;
    for (const std::string& line : lines) {
        std::string text;
        auto last = line.cbegin();
        for (auto it = std::sregex_iterator(line.begin(), line.end(), serial);
             it != std::sregex_iterator(); ++it) {
            text.append(last, (*it)[0].first);
            text += "#" + std::to_string(rank.at(value_of(*it)));
            last = (*it)[0].second;
        }
        text.append(last, line.cend());
        out.push_back(std::regex_replace(text, act, "act=*"));
    }
    return out;
}

// The words after `prefix` in the first state line that starts with it.
std::vector<std::uint64_t> state_words(const lines_t& state, const std::string& prefix) {
    for (const std::string& line : state) {
        if (line.rfind(prefix, 0) == 0) {
            std::vector<std::uint64_t> out;
            std::istringstream words(line.substr(prefix.size()));
            for (std::string word; words >> word;) {
                if (word.rfind("0x", 0) == 0) {
                    out.push_back(std::stoull(word, nullptr, 16));
                }
            }
            return out;
        }
    }
    return {};
}

// Equal line lists, or the first line where they part.
testing::AssertionResult same_lines(const lines_t& got, const lines_t& want) {
    const std::size_t n = std::min(got.size(), want.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (got[i] != want[i]) {
            return testing::AssertionFailure() << "line " << i << " of " << want.size()
                                               << ":\n got: " << got[i] << "\nwant: " << want[i];
        }
    }
    if (got.size() != want.size()) {
        return testing::AssertionFailure() << got.size() << " lines, not " << want.size()
                                           << "; next: " << (got.size() > n ? got[n] : want[n]);
    }
    return testing::AssertionSuccess();
}

class RestoreRun : public testing::Test {
protected:
    RestoreRun() : tables_(first_tables()) {}

    static std::vector<battle_kit::script_table_t> first_tables() {
        static std::vector<std::string> names;
        std::vector<battle_kit::script_table_t> out;
        names.clear();
        const std::filesystem::path folder = battle_kit::battle_scripts_dir() / "first" / "data";
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        names.reserve(files.size());
        for (const auto& file : files) {
            names.push_back(file.stem().string());
            out.push_back({names.back().c_str(), battle_kit::read_file_bytes(file)});
        }
        return out;
    }

    battle_kit::scripted_run_t Options(std::int64_t turns) const {
        battle_kit::scripted_run_t options;
        options.turns = turns;
        options.seeded_generators = true;
        return options;
    }
    // The first battle saved after `restore_run_save_at` waits.
    std::string Saved() {
        battle_kit::scripted_run_t options = Options(restore_run_turns);
        options.save_at = restore_run_save_at;
        options.save_file = save_file_;
        return tables_.run("first.lua", options);
    }
    // The saved battle restored with the clock at `seconds`, run to
    // `turns` turns in all.
    std::string Resumed(std::int64_t turns, double seconds) {
        battle_kit::scripted_run_t options = Options(turns);
        options.load_file = save_file_;
        options.skip = restore_run_save_at;
        options.start_seconds = seconds;
        return tables_.run("resume.lua", options);
    }

    battle_kit::script_table_run_t tables_;
    testing_support::temp_dir folder_;
    std::string save_file_ = (folder_.path() / "battle.sav").string();
};

TEST_F(RestoreRun, ARestoredBattleGoesOnAsTheUninterruptedOne) {
    const std::string whole = tables_.run("first.lua", Options(restore_run_turns));
    ASSERT_TRUE(battle_kit::scripted_run_succeeded(whole)) << whole;
    const std::string saved = Saved();
    ASSERT_TRUE(battle_kit::scripted_run_succeeded(saved)) << saved;
    ASSERT_NE(saved.find("  screen: save written\n"), std::string::npos) << saved;
    ASSERT_TRUE(std::filesystem::exists(save_file_));
    const std::string resumed = Resumed(restore_run_turns, 0.0);
    ASSERT_TRUE(battle_kit::scripted_run_succeeded(resumed)) << resumed;
    ASSERT_EQ(resumed.rfind("true\n", 0), 0u) << resumed;

    // Saving changes nothing of the battle.
    EXPECT_TRUE(same_lines(by_serial_rank(orders_after_save_point(saved)),
                           by_serial_rank(orders_after_save_point(whole))));
    EXPECT_TRUE(same_lines(by_serial_rank(end_state(saved)), by_serial_rank(end_state(whole))));
    // The restored battle takes the same steps and ends alike, order for
    // order: the player's sight mode is not saved, but the restore derives
    // it from the player's sight and shows that sight at once, so the first
    // step after the restore shows no sight again.
    const lines_t orders = by_serial_rank(orders_after_save_point(whole));
    ASSERT_FALSE(orders.empty());
    EXPECT_TRUE(same_lines(by_serial_rank(orders_after_save_point(resumed)), orders));
    EXPECT_TRUE(same_lines(by_serial_rank(end_state(resumed)), by_serial_rank(end_state(whole))));
}

// The document line of the last hand-back's end state.
std::string end_document(const std::string& report) {
    for (const std::string& line : end_state(report)) {
        if (line.rfind("  state: document ", 0) == 0) {
            return line.substr(9);
        }
    }
    return "no document line";
}

// The battle's document pins the save's bytes: the save file's battle entry
// restored and written again at the resumed run's first snapshot (the
// quick save of its screen's start, before any step) gives the same bytes.
TEST_F(RestoreRun, ARestoredBattleWritesTheDocumentItWasRestoredFrom) {
    ASSERT_TRUE(battle_kit::scripted_run_succeeded(Saved()));
    battle_kit::game_seeder_t loaded;
    std::string error;
    ASSERT_TRUE(battle_kit::load_kit_game(save_file_, loaded, error)) << error;
    ASSERT_FALSE(loaded.battle_document.empty());
    const std::string resumed = Resumed(restore_run_save_at, 0.0);
    ASSERT_TRUE(battle_kit::scripted_run_succeeded(resumed)) << resumed;
    EXPECT_NE(resumed.find("  screen: quick save\n  screen: end after"), std::string::npos)
        << resumed;
    EXPECT_EQ(end_document(resumed), battle_kit::document_line(loaded.battle_document));
}

TEST_F(RestoreRun, AResumedRunNumbersItsStepsOn) {
    // The five commands the save took count as five opened steps: the
    // resumed run's first step is step 6, as in the uninterrupted run.
    const std::string whole = tables_.run("first.lua", Options(restore_run_turns));
    ASSERT_TRUE(battle_kit::scripted_run_succeeded(whole)) << whole;
    ASSERT_TRUE(battle_kit::scripted_run_succeeded(Saved()));
    const std::string resumed = Resumed(restore_run_turns, 0.0);
    ASSERT_TRUE(battle_kit::scripted_run_succeeded(resumed)) << resumed;
    const lines_t steps = after_save_point(whole, "  screen: step ");
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(
        steps.front().rfind("  screen: step " + std::to_string(restore_run_save_at + 1) + " ", 0),
        0u)
        << steps.front();
    EXPECT_TRUE(same_lines(after_save_point(resumed, "  screen: step "), steps));
}

TEST_F(RestoreRun, ALaterClockMovesTheStreamsByTheLoadsCounts) {
    ASSERT_TRUE(battle_kit::scripted_run_succeeded(Saved()));
    // Run to the turn the save was made at: the state as restored.
    const lines_t at_zero = end_state(Resumed(restore_run_save_at, 0.0));
    const lines_t later = end_state(Resumed(restore_run_save_at, 2.5));
    // t = 25 tenths: the streams 25 mod 13, 19, 23, 29 = 12, 6, 2, 25
    // draws on; G4 and G5 25 mod 7 = 4 and 25 mod 13 = 12.
    std::size_t ai_units = 0;
    for (const std::string& line : at_zero) {
        if (line.rfind("  state: ai ", 0) != 0) {
            continue;
        }
        ++ai_units;
        const std::string prefix = line.substr(0, line.find(" streams") + 8);
        const std::vector<std::uint64_t> before = state_words(at_zero, prefix);
        const std::vector<std::uint64_t> after = state_words(later, prefix);
        ASSERT_EQ(before.size(), 4u) << line;
        ASSERT_EQ(after.size(), 4u) << prefix;
        const std::uint64_t draws[4] = {12, 6, 2, 25};
        for (std::size_t k = 0; k < 4; ++k) {
            tavrin::Xorshift::xorshift_t<64> stream(before[k]);
            stream.discard(draws[k]);
            EXPECT_EQ(after[k], stream.state()) << prefix << " stream " << k;
        }
    }
    EXPECT_EQ(ai_units, 2u);
    const std::vector<std::uint64_t> g_before = state_words(at_zero, "  state: G1-G10");
    const std::vector<std::uint64_t> g_after = state_words(later, "  state: G1-G10");
    ASSERT_EQ(g_before.size(), 10u);
    ASSERT_EQ(g_after.size(), 10u);
    const std::map<std::size_t, std::uint64_t> moved = {{3, 4}, {4, 12}};
    for (std::size_t n = 0; n < 10; ++n) {
        tavrin::Xorshift::xorshift_t<32> g(static_cast<std::uint32_t>(g_before[n]));
        const auto found = moved.find(n);
        g.discard(found != moved.end() ? found->second : 0);
        EXPECT_EQ(g_after[n], g.state()) << "G" << n + 1;
    }
    EXPECT_NE(g_before[3], 0u);
    EXPECT_NE(g_before[4], 0u);
}

TEST_F(RestoreRun, ASaveThatCannotBeReadStopsTheRunBeforeItsScript) {
    battle_kit::scripted_run_t options = Options(restore_run_turns);
    options.load_file = save_file_;
    EXPECT_EQ(tables_.run("resume.lua", options),
              "error: the save " + save_file_ + " cannot be read\n");
    folder_.write("battle.sav", "not a save");
    EXPECT_EQ(tables_.run("resume.lua", options),
              "error: the save " + save_file_ + " cannot be read\n");
}

}  // namespace
