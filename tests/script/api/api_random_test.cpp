// Random numbers, lots, registry values and the timer called from Lua. The
// expected draws are worked out by hand from the process-wide xorshift128
// state {123456789, 362436069, 521288629, 88675123}, whose first raw draws
// are 3701687786, 458299110, 2500872618, 3633119408, 516391518 and
// 2377269574: over 0 to 2147483647 they are taken modulo 2^31 (every raw draw
// is accepted for that range), giving 1554204138, 458299110, 353388970,
// 1485635760, 516391518 and 229785926.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <lua.hpp>

#include "api_fixture.h"
#include "base/clock.h"
#include "base/math/random.h"
#include "base/store/registry.h"
#include "support/temp_dir.h"

namespace api_random_test {
namespace {

using api_testing::ApiTest;

constexpr RandomState128 kReference{123456789u, 362436069u, 521288629u, 88675123u};

// A state whose first raw draw is `draw`.
RandomState128 StateDrawing(std::uint32_t draw) {
    // With the first three words 0, the next draw is w ^ (w >> 19). For w = draw ^ (draw >> 19),
    // the shifted part is just draw >> 19, because draw >> 38 has no bits left, and the two cancel
    // to give draw. Just the first draw is controlled this way.
    return RandomState128{0u, 0u, 0u, draw ^ (draw >> 19)};
}

// Tests here overwrite the process-wide random state and fill the lot list. The destructor empties
// the list and puts the state back, so that no later test depends on what ran before it.
class ApiRandom : public ApiTest {
protected:
    ApiRandom() : saved_(GetGlobalXorShift128()) {}
    ~ApiRandom() override {
        ErrorOf("_clearlot()");
        SetGlobalXorShift128(saved_);
    }

    // The number `expression` gives, evaluated `count` times from `state`.
    std::vector<double> Draws(const RandomState128& state, const std::string& expression,
                              int count) {
        // Set once, before the loop, so the values are successive draws of one sequence and the
        // state afterwards shows how many draws were taken.
        SetGlobalXorShift128(state);
        std::vector<double> values;
        for (int i = 0; i < count; ++i) {
            values.push_back(Number(expression));
        }
        return values;
    }
    // Reads the result as a double and not as text, so that fractions can be compared exactly. A
    // script error or a result of another type records a failure and gives NaN, which also fails a
    // later EXPECT_EQ because NaN equals nothing.
    double Number(const std::string& expression) {
        lua_State* state = L();
        const int top = lua_gettop(state);
        double value = std::nan("");
        if (luaL_loadstring(state, ("return " + expression).c_str()) == 0 &&
            lua_pcall(state, 0, 1, 0) == 0 && lua_type(state, -1) == LUA_TNUMBER) {
            value = lua_tonumber(state, -1);
        } else {
            ADD_FAILURE() << expression << ": " << lua_tostring(state, -1);
        }
        // Drops the result or the error message, so repeated calls leave the Lua stack as they
        // found it.
        lua_settop(state, top);
        return value;
    }

private:
    RandomState128 saved_;
};

TEST_F(ApiRandom, IntegersComeFromTheProcessWideState) {
    // The range holds 6 values, so each result is 1 plus the draw modulo 6. The third draw,
    // 353388970, leaves 4 and gives 5.
    EXPECT_EQ(Draws(kReference, "_random(1, 6)", 6), (std::vector<double>{1, 1, 5, 1, 1, 3}));
    struct case_t {
        const char* call;
        double first;
    };
    // The first draw is 1554204138 in each row. For 10 to 20 it is taken modulo 11, which leaves 3
    // and gives 13 with the bounds in either order. 7.9 and 7.2 both truncate to 7, and the
    // remainder is 4. The last row is -2147483648 + 1554204138.
    const case_t cases[] = {
        {"_random(6, 1)", 1},
        // Equal bounds: the remainder of the draw, 0 to |n| - 1, never n.
        {"_random(6, 6)", 0},
        {"_random(-7, -7)", 4},
        {"_random(7.9, 7.2)", 4},
        {"_random(10, 20)", 13},
        {"_random(20, 10)", 13},
        // The whole 32-bit range: low + the draw, not always the low end.
        {"_random(-2147483648, 2147483647)", -593279510},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(Draws(kReference, c.call, 1).front(), c.first) << c.call;
    }
    // One draw each, from the process-wide state.
    RandomState128 stepped = kReference;
    // Steps a copy once by hand. The state after one call must equal it, so a second, hidden draw
    // would show up here.
    XorShift128Next(stepped);
    Draws(kReference, "_random(1, 6)", 1);
    EXPECT_EQ(GetGlobalXorShift128(), stepped);
    // _random(0, 0) is 0 without a draw.
    EXPECT_EQ(Draws(kReference, "_random(0, 0)", 3), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(GetGlobalXorShift128(), kReference);
}

TEST_F(ApiRandom, RandomWantsTwoNumbers) {
    EXPECT_EQ(ErrorOf("_random(1)"), ArgumentError("_random", 2, "[no object]", "number"));
    EXPECT_EQ(ErrorOf("_random(1, 'x')"), ArgumentError("_random", 2, "string", "number"));
    EXPECT_EQ(ErrorOf("_frandom(1, 2, 3)"), ArgumentError("_frandom", 3, "number", "[no object]"));
}

TEST_F(ApiRandom, FloatsScaleOneDrawOfTheProcessWideState) {
    // u = float(3701687786) / 2^32 = 0.86186635494232177734375.
    const double u = 0.86186635494232177734375;
    // Equal bounds scale the bound itself: the result is n * u, which lies between 0 and n, and
    // not the constant n.
    EXPECT_EQ(Draws(kReference, "_frandom(2, 2)", 1).front(), 2 * u);
    // Swapped bounds are put in order first, so both calls give 1 + 2 * u, about 2.7237.
    EXPECT_EQ(Draws(kReference, "_frandom(3, 1)", 1).front(),
              static_cast<double>(static_cast<float>(1.0 + 2 * u)));
    EXPECT_EQ(Draws(kReference, "_frandom(1, 3)", 1).front(),
              static_cast<double>(static_cast<float>(1.0 + 2 * u)));
    RandomState128 stepped = kReference;
    XorShift128Next(stepped);
    EXPECT_EQ(GetGlobalXorShift128(), stepped);
    // Over many draws: [0, 2) for equal bounds, [1, 3) between them.
    for (double v : Draws(kReference, "_frandom(2, 2)", 200)) {
        EXPECT_GE(v, 0.0);
        EXPECT_LT(v, 2.0);
    }
    for (double v : Draws(kReference, "_frandom(3, 1)", 200)) {
        EXPECT_GE(v, 1.0);
        EXPECT_LT(v, 3.0);
    }
    // A negative bound counts down from 0: a draw of 0 gives 0, and 0x80000000, which is half of
    // 2^32, gives -4 * 0.5.
    EXPECT_EQ(Draws(StateDrawing(0), "_frandom(-4, -4)", 1).front(), 0.0);
    EXPECT_EQ(Draws(StateDrawing(0x80000000u), "_frandom(-4, -4)", 1).front(), -2.0);
}

TEST_F(ApiRandom, LotsAreDrawnByWeightInInsertionOrder) {
    ASSERT_EQ(ErrorOf("_clearlot() _setlot(10, 1) _setlot(20, 2) _setlot(30, 3)"), "");
    EXPECT_EQ(Number("_totallot()"), 6);
    // Draws modulo 6: 0, 0, 4, 0, 0, 2.
    EXPECT_EQ(Draws(kReference, "_getlot()", 6), (std::vector<double>{10, 10, 30, 10, 10, 20}));

    // Weight 0 is never drawn.
    ASSERT_EQ(ErrorOf("_clearlot() _setlot(10, 0) _setlot(20, 3)"), "");
    EXPECT_EQ(Number("_totallot()"), 3);
    for (double v : Draws(kReference, "_getlot()", 30)) {
        EXPECT_EQ(v, 20);
    }
}

TEST_F(ApiRandom, LotsThatCannotBeDrawnGiveMinusOneWithoutADraw) {
    struct case_t {
        const char* lots;
        double total;
    };
    const case_t cases[] = {
        {"", 0},
        {"_setlot(10, 0)", 0},
        {"_setlot(10, -5) _setlot(20, 3)", -2},
    };
    // The total decides, not the single lots: -5 + 3 is -2, so even the lot of weight 3 cannot
    // come up. The unchanged state shows that no draw was used up.
    for (const case_t& c : cases) {
        ASSERT_EQ(ErrorOf(std::string("_clearlot() ") + c.lots), "");
        EXPECT_EQ(Number("_totallot()"), c.total) << c.lots;
        EXPECT_EQ(Draws(kReference, "_getlot()", 1).front(), -1) << c.lots;
        EXPECT_EQ(GetGlobalXorShift128(), kReference) << c.lots;
    }
}

TEST_F(ApiRandom, LotWeightsAreSummedBeyond32Bits) {
    // The sum 4000000000 does not fit a signed 32-bit integer. The reference draw 1554204138 falls
    // in the first lot's 2000000000, while 2100000000 lies past it and picks the second.
    ASSERT_EQ(ErrorOf("_clearlot() _setlot(7, 2000000000) _setlot(8, 2000000000)"), "");
    EXPECT_EQ(Number("_totallot()"), 4000000000.0);
    EXPECT_EQ(Draws(kReference, "_getlot()", 1).front(), 7);
    EXPECT_EQ(Draws(StateDrawing(2100000000u), "_getlot()", 1).front(), 8);
    // The list outlives a clear of nothing else: it is kept until _clearlot.
    EXPECT_EQ(Number("_totallot()"), 4000000000.0);
    ASSERT_EQ(ErrorOf("_clearlot()"), "");
    EXPECT_EQ(Number("_totallot()"), 0);
}

// The settings store in a fresh folder of its own.
class ApiRegistry : public ApiRandom {
protected:
    ApiRegistry() {
        // The old value is copied, since setenv may invalidate the pointer getenv gave. The
        // optional keeps an unset variable apart from an empty one.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
            old_ = old;
        }
        setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
    }
    ~ApiRegistry() override {
        if (old_) {
            setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
    }
    std::string SettingsText() const {
        return dir_.read("VelmarchWorks/orbelle_4_trial/settings.ini");
    }

    testing_support::temp_dir dir_;
    std::optional<std::string> old_;
};

TEST_F(ApiRegistry, ValuesAreDwordsOfTheMainSection) {
    ASSERT_EQ(ErrorOf("_setregistry('X', 7)"), "");
    std::uint32_t value = 0;
    std::uint32_t size = 0;
    ASSERT_TRUE(RegReadValue(u"main", u"X", &value, 0, &size));
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(size, 4u);
    EXPECT_NE(SettingsText().find("\"X\"=dword:00000007"), std::string::npos) << SettingsText();
    ASSERT_TRUE(RegWriteDword(9, u"main", u"Shared"));
    ASSERT_TRUE(RegWriteValue(u"main", u"Wide", REG_BINARY, "12345678", 8));
    // The rows run in order on one store: reading the nil name gives 5 only because the row before
    // wrote it. -2 is stored as a dword and comes back signed.
    struct case_t {
        const char* call;
        const char* answer;
    };
    const case_t cases[] = {
        {"_setregistry('X', 7) return _getregistry('X')", "7"},
        {"return _getregistry('Absent')", "0"},
        {"_setregistry('Neg', -2) return _getregistry('neg')", "-2"},
        {"_setregistry('Cut', 12.9) return _getregistry('Cut')", "12"},
        // Names ignore case; "main" is the same section.
        {"return _getregistry('shared')", "9"},
        // Over 4 bytes: not read.
        {"return _getregistry('Wide')", "0"},
        // nil names the unnamed value, as "" does.
        {"_setregistry(nil, 5) return _getregistry('')", "5"},
        {"return _getregistry(nil)", "5"},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(Eval(c.call), c.answer) << c.call;
    }
    EXPECT_EQ(ErrorOf("_setregistry('X')"),
              ArgumentError("_setregistry", 2, "[no object]", "number"));
}

TEST_F(ApiRandom, TimerGivesTheClocksSeconds) {
    std::int64_t ticks = 1000;
    HighResolutionClockSource clock;
    // The source holds a reference to the local ticks, so it has to be reset before this test
    // returns.
    clock.counter = [&ticks](std::int64_t& now) {
        now = ticks;
        return true;
    };
    clock.frequency = 1000000;
    SetHighResolutionClockSourceForTesting(clock);
    // The starting count of 1000 is the zero point. 2500000 further ticks at 1000000 a second make
    // 2.5 seconds.
    EXPECT_EQ(Number("GetTimer()"), 0.0);
    ticks += 2500000;
    EXPECT_EQ(Number("GetTimer()"), 2.5);
    ResetHighResolutionClockForTesting();
}

}  // namespace
}  // namespace api_random_test
