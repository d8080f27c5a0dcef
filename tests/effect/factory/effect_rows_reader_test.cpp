// The hand-typed number rows: their form, their expressions over the
// request, and their check against a call record made by the factory.

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "effect/factory/factory.h"
#include "effect/factory/factory_fixture.h"
#include "effect/runtime/call_record.h"
#include "tools/screen_kit/effect_rows.h"

using namespace tavrin::effect;
using screen_kit::number_row_t;
using screen_kit::row_arg_t;

namespace effect_rows_reader_test {

EffectRequest fixed_request() {
    EffectRequest request;
    const float p[3] = {1.0f, 0.0f, 2.0f};
    const float t[3] = {6.0f, 0.0f, -3.0f};
    for (int i = 0; i < 3; ++i) {
        request.position[i] = p[i];
        request.target[i] = t[i];
    }
    request.scale[0] = 1.5f;
    request.rotation[0] = 0.3f;
    request.variant = 2;
    request.set_param1(0.5f);
    request.param2 = 1.0f;
    return request;
}

// Reads rows that must parse. A failure is only recorded, since ASSERT cannot be used in a
// function that returns a value; the caller then goes on with whatever rows were filled, and its
// at() throws if the number is absent.
std::map<std::int32_t, number_row_t> read_ok(const std::string& text) {
    std::map<std::int32_t, number_row_t> rows;
    std::string error;
    EXPECT_TRUE(screen_kit::read_effect_rows(text, fixed_request(), rows, error)) << error;
    return rows;
}

TEST(EffectRows, ExpressionsTakeTheRequestsValues) {
    // Traced with the fixed request: max(1.3, 0.45) is 1.3, int(0.5+2.7) is 3, and -(1-3)/2 is 1.
    // The brackets with two commas make one position argument, so seven words give seven
    // arguments.
    const auto rows = read_ok(
        "5 call X max(1.3,s*0.3) s|5 0|5 int(p1+2.7) nz(p2) -(Px+Tz)/2 (Px,(Py+Ty)/2+p2,Pz)\n");
    const auto& args = rows.at(5).calls.at(0).args;
    ASSERT_EQ(args.size(), 7u);
    EXPECT_DOUBLE_EQ(args[0].number, 1.3);
    // The bar falls back to its right side when the left is zero: s|5 keeps 1.5, while 0|5 gives
    // 5.
    EXPECT_DOUBLE_EQ(args[1].number, 1.5);
    EXPECT_DOUBLE_EQ(args[2].number, 5.0);
    EXPECT_DOUBLE_EQ(args[3].number, 3.0);
    EXPECT_DOUBLE_EQ(args[4].number, 1.0);
    EXPECT_DOUBLE_EQ(args[5].number, 1.0);
    EXPECT_EQ(args[6].role, row_arg_t::role_t::position);
    // The middle coordinate is itself an expression, (0+0)/2+1.
    EXPECT_DOUBLE_EQ(args[6].position[1], 1.0);
}

TEST(EffectRows, EachWordTakesItsRole) {
    // X is the call's name here, so the eight arguments start at P. The underscore and the
    // question mark both read as "any".
    const auto rows = read_ok("9 call X P T \"circle_11\" 0x64C85050 request _ ? 2\n");
    const auto& args = rows.at(9).calls.at(0).args;
    using role_t = row_arg_t::role_t;
    const role_t want[] = {role_t::position, role_t::position, role_t::text, role_t::colour,
                           role_t::request,  role_t::any,      role_t::any,  role_t::number};
    // Must stop the test on a mismatch, because the loop indexes want by the number of arguments
    // read.
    ASSERT_EQ(args.size(), std::size(want));
    for (std::size_t i = 0; i < args.size(); ++i)
        EXPECT_EQ(args[i].role, want[i]) << "word " << i;
    EXPECT_EQ(args[2].text, "circle_11");
    // A colour's value is kept in the same member as a plain number; only the role tells the two
    // apart.
    EXPECT_EQ(args[3].number, 0x64C85050u);
}

TEST(EffectRows, ARangeGivesEveryNumberItsLines) {
    // Number 33 gets lines from the range and from its own line, and they add up in one row. The
    // text after # is ignored.
    const auto rows = read_ok(
        "32-33 call SpawnGreenPoisonCloud P s  # shared\n"
        "32-33 return none\n33 se \"ef1\" 90 0.5\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.at(32).calls.size(), 1u);
    EXPECT_TRUE(rows.at(32).sounds.empty());
    // Argument 0 of a sound is its key, so the volume is argument 1 and the delay comes after it.
    EXPECT_EQ(rows.at(33).sounds.at(0).args.at(1).number, 90.0);
    EXPECT_EQ(rows.at(33).result, "none");
}

TEST(EffectRows, BadLinesAreRefusedWithTheirLineNumber) {
    // Each text has one fault and the message it must give. Blank lines count towards the line
    // number, as the second case shows, and a range that runs downwards is refused like a word
    // that is no number.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"x call A\n", "line 1: \"x\" is not a number or a range A-B"},
        {"\n1 jump A\n", "line 2: \"jump\" is not call, field, se or return"},
        {"1 field reach\n", "line 1: field takes NAME VALUE..."},
        {"1\n", "line 1: a number without call, field, se or return"},
        {"1 return maybe\n", "line 1: return takes none, active or inactive"},
        {"1 return none\n1 return active\n", "line 2: a second return for 1"},
        {"1 se \"a\" 100\n", "line 1: se takes \"KEY\" VOLUME DELAY"},
        {"1 call A max(1\n", "line 1: \"max(1\" is not an expression"},
        {"1 call A q\n", "line 1: \"q\" is not an expression"},
        {"5-2 call A\n", "line 1: \"5-2\" is not a number or a range A-B"},
        {"1 call A ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((1)))))))))))"
         "))))))))))))))))))))))))))))))))))))))))))))))))))))))))))\n",
         nullptr},
    };
    for (const auto& c : cases) {
        std::map<std::int32_t, number_row_t> rows;
        std::string error;
        EXPECT_FALSE(screen_kit::read_effect_rows(c.text, fixed_request(), rows, error)) << c.text;
        if (c.error != nullptr)
            EXPECT_EQ(error, c.error);
        else
            EXPECT_TRUE(error.starts_with("line 1: ")) << error;
    }
}

// A tables' name the code gives to another body resolves only to the one
// body listed for it; other resolutions are free.
TEST(EffectRows, SharedNamesResolveOnlyToTheirListedBodies) {
    // The row keeps the whole NAME=CODENAME word as the call's name, not just one side of it.
    EXPECT_EQ(
        read_ok("237 call SpawnArrowHit=SpawnArrowHitSmall P T s 0 p1\n").at(237).calls.at(0).name,
        "SpawnArrowHit=SpawnArrowHitSmall");
    // read_ok does the checking itself, so for these two lines it is enough that they parse.
    read_ok("24 call SpawnPurpleHealing=SpawnPurpleHealingNoBurst P s p1\n");
    read_ok("99 call SpawnIceNeedleAt=SpawnIceNeedle request\n");
    // Three kinds of refusal: a shared name written bare, a shared name resolved to a body other
    // than its listed one, and a word with nothing on one side of the equals sign. The first two
    // give the same message, which spells out the accepted form.
    const struct {
        const char* text;
        const char* error;
    } refused[] = {
        {"237 call SpawnArrowHit P T s 0 p1\n",
         "line 1: SpawnArrowHit is another body's name in the code; the tables' SpawnArrowHit is "
         "written SpawnArrowHit=SpawnArrowHitSmall"},
        {"237 call SpawnArrowHit=SpawnArrowHit2 P T s 0 p1\n",
         "line 1: SpawnArrowHit is another body's name in the code; the tables' SpawnArrowHit is "
         "written SpawnArrowHit=SpawnArrowHitSmall"},
        {"24 call SpawnPurpleHealing=SpawnHealingAt P s\n",
         "line 1: SpawnPurpleHealing is another body's name in the code; the tables' "
         "SpawnPurpleHealing is written SpawnPurpleHealing=SpawnPurpleHealingNoBurst"},
        {"24 call SpawnPurpleHealing= P s\n",
         "line 1: \"SpawnPurpleHealing=\" is not NAME or NAME=CODENAME"},
        {"24 call =SpawnPurpleHealing P s\n",
         "line 1: \"=SpawnPurpleHealing\" is not NAME or NAME=CODENAME"},
    };
    for (const auto& c : refused) {
        std::map<std::int32_t, number_row_t> rows;
        std::string error;
        EXPECT_FALSE(screen_kit::read_effect_rows(c.text, fixed_request(), rows, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

// A field line is a call of its own kind, kept in order among the calls;
// a recorded field meets only a field line of its name, and the other way
// round.
TEST(EffectRows, FieldLinesStandAmongTheCallsInOrder) {
    const auto rows = read_ok(
        "19 call CProjectile 0 p1 P T T 1.5*s\n"
        "19 field mesh \"arrow01\"\n"
        "19 field leadOffset 3.0\n"
        "19 return none\n");
    const number_row_t& row = rows.at(19);
    ASSERT_EQ(row.calls.size(), 3u);
    // Field lines and calls share one list and differ only in this flag, so the call numbers in
    // the messages below count both.
    EXPECT_FALSE(row.calls[0].field);
    EXPECT_TRUE(row.calls[1].field);
    EXPECT_EQ(row.calls[2].name, "leadOffset");
    EXPECT_EQ(row.calls[2].args.at(0).number, 3.0);

    // Leaves the role at its default, which the comparison has to meet with a row's plain number.
    const auto arg_of = [](double number) {
        call_arg_t arg;
        arg.number = number;
        return arg;
    };
    call_arg_t mesh;
    mesh.role = call_arg_t::role_t::text;
    // The record holds its text as UTF-16, while the row's text was read from a narrow string; the
    // comparison has to match the two.
    mesh.text = u"arrow01";
    call_log_t log;
    // The closing false is the field flag; the two entries added below carry true.
    log.calls.push_back(call_entry_t{"CProjectile", nullptr, {}, false});
    call_arg_t point;
    point.role = call_arg_t::role_t::position;
    point.position = {1.0f, 0.0f, 2.0f};
    call_arg_t target = point;
    target.position = {6.0f, 0.0f, -3.0f};
    // These are the values the row's words come to under the fixed request: p1 is 0.5, T stands
    // twice, and 1.5*s is 2.25.
    log.calls[0].args = {arg_of(0.0), arg_of(0.5), point, target, target, arg_of(2.25)};
    log.calls.push_back(call_entry_t{"mesh", nullptr, {mesh}, true});
    log.calls.push_back(call_entry_t{"leadOffset", nullptr, {arg_of(3.0)}, true});
    // An empty string means that the row and the record agree; otherwise the text describes a
    // difference.
    EXPECT_EQ(screen_kit::compare_effect_row(row, log, "none"), "");

    // The same value set as a call, or a call recorded as a field, differs.
    call_log_t as_call = log;
    // Only the flag changes, with name and value left alone, so the flag by itself must cause the
    // difference. Messages count from 1, which makes index 2 "call 3".
    as_call.calls[2].field = false;
    EXPECT_EQ(screen_kit::compare_effect_row(row, as_call, "none"),
              "call 3: called leadOffset, the row says field leadOffset 3");
    // Arguments may stand in any order, but lines may not: with the two field lines exchanged, the
    // first difference is at call 2.
    const auto swapped = read_ok(
        "19 call CProjectile 0 p1 P T T 1.5*s\n"
        "19 field leadOffset 3.0\n"
        "19 field mesh \"arrow01\"\n"
        "19 return none\n");
    EXPECT_EQ(screen_kit::compare_effect_row(swapped.at(19), log, "none"),
              "call 2: set field mesh, the row says field leadOffset 3");
    call_log_t missing = log;
    missing.calls.pop_back();
    EXPECT_EQ(screen_kit::compare_effect_row(row, missing, "none"),
              "2 calls made, the row lists 3");
}

// Runs the real factory and compares what it recorded with a hand-typed row, so a test can alter
// the row's text and read the resulting message.
class EffectRowsCheck : public factory_testing::factory_test {
protected:
    // Spawns `number` with the fixed request under a call record.
    std::string check(std::int32_t number, const std::string& text) {
        const auto rows = read_ok(text);
        EffectRequest request = fixed_request();
        request.number = number;
        call_log_t log;
        // The log is a local, so the pointer has to be taken back before this function returns, or
        // the runtime would keep the address of a dead object.
        runtime.call_log = &log;
        EffectHandle made = SpawnEffect(runtime, request);
        runtime.call_log = nullptr;
        // No handle reads as "none", a handle that still owns its effect as "inactive", and one
        // that does not own it as "active": the three words a return line accepts.
        const std::string result = !made ? "none" : made.owned() ? "inactive" : "active";
        return screen_kit::compare_effect_row(rows.at(number), log, result);
    }
};

// The base text for the tampering below, which replaces the first match of a piece. Keep the
// pieces used there findable when editing it.
constexpr const char* kRow7 =
    "7 call CCombo P s 0x64C85050 0x78C83232 0 5\n"
    "7 call CCombo P s 0x64000000 0x78000000 1 2\n"
    "7 call SpawnBallSparkle P s 0xC8C83232 5 0\n"
    "7 se \"ef082\" 100 0\n"
    "7 se \"ef109\" 100 0\n"
    "7 return none\n";

TEST_F(EffectRowsCheck, ARowMatchesItsCallsInAnyArgumentOrder) {
    EXPECT_EQ(check(7, kRow7), "");
    // Only the first call's arguments are shuffled; the lines themselves keep the order in which
    // the calls are made.
    EXPECT_EQ(check(7,
                    "7 call CCombo 0 5 0x64C85050 0x78C83232 s P\n"
                    "7 call CCombo P s 0x64000000 0x78000000 1 2\n"
                    "7 call SpawnBallSparkle P s 0xC8C83232 5 0\n"
                    "7 se \"ef082\" 100 0\n7 se \"ef109\" 100 0\n7 return none\n"),
              "");
}

TEST_F(EffectRowsCheck, EachKindOfDifferenceIsNamed) {
    const auto tampered = [](const std::string& from, const std::string& to) {
        std::string text = kRow7;
        // A piece that does not occur makes find return npos, and replace then throws, so a stale
        // piece fails the test instead of leaving the row unaltered.
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // The message prints the row after evaluation, so P appears as (1,0,2) and s as 1.5.
    EXPECT_EQ(check(7, tampered("0x78000000", "0x78000001")),
              "call 2: CCombo: no argument 0x78000001 (the row says CCombo (1,0,2) 1.5 0x64000000 "
              "0x78000001 1 2)");
    EXPECT_EQ(check(7, tampered("SpawnBallSparkle", "SpawnBallBurst")),
              "call 3: called SpawnBallSparkle, the row says SpawnBallBurst (1,0,2) 1.5 "
              "0xC8C83232 5 0");
    // Sounds are numbered apart from the calls, so the second se line is sound 2 although five
    // lines precede the return.
    EXPECT_EQ(check(7, tampered("\"ef109\"", "\"ef110\"")),
              "sound 2: PlaySE: no argument \"ef110\" (the row says PlaySE \"ef110\" 100 0)");
    EXPECT_EQ(check(7, tampered("7 se \"ef109\" 100 0\n", "")), "2 sounds made, the row lists 1");
    EXPECT_EQ(check(7, tampered("return none", "return active")),
              "returns none, the row says active");
    // The factory passes six arguments and the shortened row gives five, so one is left over. An
    // underscore in its place takes up any value, and the row matches again.
    EXPECT_EQ(check(7, tampered(" 0 5\n", " 0\n")),
              "call 1: CCombo: 1 argument(s) the row does not give (the row says CCombo (1,0,2) "
              "1.5 0x64C85050 0x78C83232 0)");
    EXPECT_EQ(check(7, tampered(" 0 5\n", " 0 _\n")), "");
}

TEST_F(EffectRowsCheck, NothingIsRecordedWithoutALog) {
    // Spawns with no log attached: the factory has to cope with the null pointer and leave it
    // null.
    EffectRequest request = fixed_request();
    request.number = 7;
    (void)SpawnEffect(runtime, request);
    EXPECT_EQ(runtime.call_log, nullptr);
}

}  // namespace effect_rows_reader_test
