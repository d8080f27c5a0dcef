// The hand-written battle and game-data script functions, called from Lua
// over the party fixture's game data, with a fake camp and battle.

#include <gtest/gtest.h>
#include <lua.hpp>

#include <optional>
#include <string>
#include <vector>

#include "gamedata/gamedata_party_util.h"
#include "gamedata/party/buildup.h"
#include "gamedata/party/valets.h"
#include "gamedata/party/youriki.h"
#include "script/gamedata_api/script_bindings.h"
#include "script/host/host_extensions.h"
#include "script/host/lua_call.h"
#include "script/lua_eval.h"

namespace {

using namespace gamedata_party_test;

// Runs Lua chunks in a state that has the game-data functions registered and compares what they
// return, as one string, with the expected text. The Lua global `show` defined here joins the
// results with spaces and puts the array part of a table in braces, so `100 true` stands for two
// results and `{3,5}` for one table. The fake camp and battle note what the functions asked of
// them, which the cases check beside the returned values. The fixture installs both ports and the
// registration before it registers the functions in the Lua state, and takes them out again at the
// end.
constexpr char kShow[] = R"(
function dump(v)
  if type(v) == 'table' then
    local parts = {}
    for i = 1, #v do parts[#parts + 1] = dump(v[i]) end
    return '{' .. table.concat(parts, ',') .. '}'
  end
  return tostring(v)
end
function show(...)
  local out = {}
  for i = 1, select('#', ...) do out[#out + 1] = dump((select(i, ...))) end
  return table.concat(out, ' ')
end
)";

// Records the facilities run and answers true.
class FakeCamp final : public data::script_camp_port_t {
public:
    bool run_camp() override { return record("camp"); }
    // The ids are kept apart from the run text, so a case can check the mode ("shop 0") and the
    // list on their own. A later shop run overwrites the list.
    bool run_shop(std::int32_t mode, const std::vector<std::int32_t>& ids) override {
        items = ids;
        return record("shop " + std::to_string(mode));
    }
    bool run_refinery() override { return record("refinery"); }
    bool run_storage() override { return record("storage"); }
    bool run_delivery() override { return record("delivery"); }
    bool run_barn(const std::optional<std::u16string>& bg) override {
        background = bg;
        return record("barn");
    }
    // The answer is true for whatever was run, so a false seen in Lua while this camp is installed
    // did not come from a facility.
    bool record(const std::string& what) {
        runs.push_back(what);
        return true;
    }

    // Grows over a whole test; a case that compares the full list has to clear it first.
    std::vector<std::string> runs;
    std::vector<std::int32_t> items;
    std::optional<std::u16string> background;
};

// At file scope because a lua_CFunction is a plain function pointer and cannot carry a reference
// to the fixture. SetUp empties it.
std::vector<int> g_stop_sp_tops;

// In a C function the stack top on entry is the number of arguments; returning 0 gives Lua no
// results.
int FakeInitialStopSp(lua_State* state) {
    g_stop_sp_tops.push_back(lua_gettop(state));
    return 0;
}

class FakeBattle final : public data::script_battle_port_t {
public:
    lua_CFunction initial_stop_sp() override { return FakeInitialStopSp; }
};

class ScriptBindings : public PartyTest {
protected:
    void SetUp() override {
        PartyTest::SetUp();
        InstallPort<data::script_camp_port_t>(&camp_);
        InstallPort<data::script_battle_port_t>(&battle_);
        g_stop_sp_tops.clear();
        state_ = luaL_newstate();
        luaL_openlibs(state_);
        // Has to come before the next call, which runs the installed registration for this state.
        data::install_script_functions();
        RegisterHostExtensionFunctions(state_);
        ASSERT_EQ(luaL_dostring(state_, kShow), 0);
    }
    void TearDown() override {
        lua_close(state_);
        // The registration and the ports are global. The ports point at members of this fixture,
        // so they must be taken out before it is destroyed.
        SetBindToGlobalRegistration(nullptr);
        InstallPort<data::script_camp_port_t>(nullptr);
        InstallPort<data::script_battle_port_t>(nullptr);
        PartyTest::TearDown();
    }

    std::string Eval(const std::string& chunk) { return script_testing::EvalShown(state_, chunk); }

    FakeCamp camp_;
    FakeBattle battle_;
    lua_State* state_ = nullptr;
};

TEST_F(ScriptBindings, CampKindsOpenTheirFacilities) {
    const struct {
        const char* chunk;
        const char* result;
        const char* run;
    } cases[] = {
        {"_DAT_Camp(1)", "true", "camp"},
        {"_DAT_Camp(3)", "true", "refinery"},
        {"_DAT_Camp(4)", "true", "storage"},
        {"_DAT_Camp(5)", "true", "delivery"},
        {"_DAT_Camp(7, 'bg_barn')", "true", "barn"},
    };
    for (const auto& c : cases) {
        // Without this the list would still hold the facilities of the earlier rows and the
        // one-entry comparison would fail.
        camp_.runs.clear();
        EXPECT_EQ(Eval(c.chunk), c.result) << c.chunk;
        EXPECT_EQ(camp_.runs, (std::vector<std::string>{c.run})) << c.chunk;
    }
    EXPECT_EQ(camp_.background, std::optional<std::u16string>(u"bg_barn"));
    // Lua could turn 12 into text, but a number is not taken as a background: the barn is given
    // none.
    Eval("_DAT_Camp(7, 12)");
    EXPECT_EQ(camp_.background, std::nullopt);
}

TEST_F(ScriptBindings, OtherCampKindsOpenNothing) {
    // A missing kind answers false like an unknown one; only an argument that is no number, as
    // below, raises an error.
    EXPECT_EQ(Eval("_DAT_Camp()"), "false");
    EXPECT_EQ(Eval("_DAT_Camp(0)"), "false");
    EXPECT_EQ(Eval("_DAT_Camp(8)"), "false");
    EXPECT_EQ(Eval("_DAT_Camp(-1)"), "false");
    EXPECT_TRUE(camp_.runs.empty());
    EXPECT_EQ(Eval("_DAT_Camp('x')"),
              "error: bad argument #1 to '_DAT_Camp' (number expected, got string)");
}

TEST_F(ScriptBindings, ShopsTakeTheNumbersOfATableOrOneNumber) {
    // Entries that are not numbers are skipped without ending the list, so 5 is still found after
    // 'x'. Kind 2 opens the shop in mode 0, kind 6 in mode 2.
    EXPECT_EQ(Eval("_DAT_Camp(2, {3, 'x', 5})"), "true");
    EXPECT_EQ(camp_.runs.back(), "shop 0");
    EXPECT_EQ(camp_.items, (std::vector<std::int32_t>{3, 5}));
    EXPECT_EQ(Eval("_DAT_Camp(6, 9)"), "true");
    EXPECT_EQ(camp_.runs.back(), "shop 2");
    EXPECT_EQ(camp_.items, (std::vector<std::int32_t>{9}));
    Eval("_DAT_Camp(6, 'x')");
    // The list held 9 before, so finding it empty shows that the shop was run again, with no ids.
    EXPECT_TRUE(camp_.items.empty());
}

TEST_F(ScriptBindings, WithoutACampNothingRuns) {
    InstallPort<data::script_camp_port_t>(nullptr);
    EXPECT_EQ(Eval("_DAT_Camp(1)"), "false");
}

TEST_F(ScriptBindings, ValetsAreListedAscendingOrByOneId) {
    EXPECT_EQ(Eval("BTL_GetValets()"), "{}");
    // Added in descending order, so that the ascending result cannot come from the order of
    // adding.
    data::get_or_add_valet(110, 1);
    data::get_or_add_valet(100, 1);
    EXPECT_EQ(Eval("BTL_GetValets()"), "{100,110}");
    EXPECT_EQ(Eval("BTL_GetValets(110)"), "{110}");
    EXPECT_EQ(Eval("BTL_GetValets(30)"), "{}");
}

TEST_F(ScriptBindings, AddValetTellsWhetherARecordWasMade) {
    EXPECT_EQ(Eval("BTL_AddValet(100)"), "100 true");
    EXPECT_TRUE(data::is_valet(100));
    // Not lowered below the unit's base level.
    EXPECT_EQ(data::valet_level(100), 10);
    // The id is answered again although the record already exists; only the second result tells
    // the two cases apart.
    EXPECT_EQ(Eval("BTL_AddValet(100)"), "100 false");
    EXPECT_EQ(Eval("BTL_AddValet(0)"), "0 false");
    EXPECT_EQ(Eval("BTL_AddValet()"), "0 false");
    // No unit record: nothing to add.
    EXPECT_EQ(Eval("BTL_AddValet(999)"), "0 false");
}

TEST_F(ScriptBindings, BuildUpCostsLeaveOutTheFirstEntry) {
    set_cells({{10, 4}, {11, 1000}, {12, 0.5}, {13, 100}});
    data::get_or_add_valet(110, 1);
    const std::vector<std::int32_t> costs = data::valet_buildup_costs(110, false);
    // With fewer than two costs the expected table would be empty and the comparison would prove
    // little.
    ASSERT_GE(costs.size(), 2u);
    std::string expected = "{";
    // Starts at 1 to leave out the first entry: costs a, b, c become "{b,c}".
    for (std::size_t i = 1; i < costs.size(); ++i)
        expected += (i > 1 ? "," : "") + std::to_string(costs[i]);
    EXPECT_EQ(Eval("BTL_GetBuildUpCost(110)"), expected + "}");
    // No valet: the list is empty, and so is the table.
    EXPECT_EQ(Eval("BTL_GetBuildUpCost(30)"), "{}");
    EXPECT_EQ(Eval("BTL_GetBuildUpCost()"), "{}");
    set_money(0);
    // With no money and true as the second argument the table is empty, though the same valet had
    // costs above.
    EXPECT_EQ(Eval("BTL_GetBuildUpCost(110, true)"), "{}");
}

TEST_F(ScriptBindings, YourikiQuotesGiveStateTargetYourikiAndCost) {
    data::get_or_add_valet(100, 1);
    // The expected numbers come from the same quote function in C++, asked after the valet was
    // added, so the case checks the order of the four results rather than fixed prices.
    const data::youriki_quote_t to = data::youriki_rank_quote_to(100, 2);
    EXPECT_EQ(Eval("BTL_TrySetValetYourikiRank(100, 2)"),
              std::to_string(to.state) + " " + std::to_string(to.target) + " " +
                  std::to_string(to.youriki_needed) + " " + std::to_string(to.price));
    // The chunk below leaves out the number of ranks; it counts as 1.
    const data::youriki_quote_t by = data::youriki_rank_quote_by(100, 1);
    EXPECT_EQ(Eval("BTL_TryAddValetYourikiRank(100)"),
              std::to_string(by.state) + " " + std::to_string(by.target) + " " +
                  std::to_string(by.youriki_needed) + " " + std::to_string(by.price));
    EXPECT_EQ(Eval("BTL_TrySetValetYourikiRank(0, 3)"), "0 0 0 0");
    EXPECT_EQ(Eval("BTL_TryAddValetYourikiRank()"), "0 0 0 0");
}

TEST_F(ScriptBindings, InitialStopSpIsTheBattlesOwnFunction) {
    Eval("BTL_AddInitialStopSp({{100, 2}})");
    // One entry with the value 1: the battle's function ran once and found just the table on its
    // stack.
    EXPECT_EQ(g_stop_sp_tops, (std::vector<int>{1}));
}

TEST_F(ScriptBindings, RegisteredOncePerState) {
    // A global changed by the script stays: the registration does not run
    // again in the same state.
    luaL_dostring(state_, "BTL_AddValet = 1");
    // SetUp already registered this state. A second run would put the function back and the global
    // would no longer show as 1.
    RegisterHostExtensionFunctions(state_);
    EXPECT_EQ(Eval("BTL_AddValet"), "1");
    // A new state has not been registered yet, so it receives the function whatever happened in
    // the other one.
    lua_State* fresh = luaL_newstate();
    RegisterHostExtensionFunctions(fresh);
    lua_getglobal(fresh, "BTL_AddValet");
    EXPECT_TRUE(lua_isfunction(fresh, -1));
    lua_close(fresh);
}

}  // namespace
