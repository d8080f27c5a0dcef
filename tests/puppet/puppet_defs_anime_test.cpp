// The animations of the puppet definitions: animation objects and their
// keys, the parts lists, the timing values and their adjustment.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "puppet/definitions.h"
#include "puppet_document.h"

namespace puppet_defs_anime_test {

using namespace tavrin::puppet;
using namespace puppet_testing;

// The one animation "A" of a definition holding `value` under "a".
struct one_anime_t {
    explicit one_anime_t(const json& value) : store(StoreOfDefinition({{"a", value}})) {
        const definition_t* definition = Find(store, kind_model, u"p");
        // Stays null when the definition is missing. def() and parts() pass that null on, so a
        // test has to assert on them before it looks inside.
        inf = definition ? Anime(*definition, "A") : nullptr;
    }
    const implement_t::anime_def_t* def() const { return inf ? inf->def.get() : nullptr; }
    const std::vector<anime_part_t>* parts() const {
        return def() && def()->parts ? def()->parts.get() : nullptr;
    }

    // Keeps alive what inf points into. inf is only borrowed and must not be used after this
    // object is gone.
    implement_t::shared_t store;
    const implement_t::anime_inf_t* inf = nullptr;
};

one_anime_t AnimeOf(const json& value) {
    return one_anime_t(value);
}

TEST(PuppetAnimations, MakeAnimeInfHasARawDefinitionOfDefaults) {
    const std::shared_ptr<implement_t::anime_inf_t> inf = make_anime_inf();
    ASSERT_NE(inf->def, nullptr);
    EXPECT_EQ(inf->def->parts, nullptr);
    EXPECT_EQ(inf->def->lead_time, 0.0);
    EXPECT_EQ(inf->def->hold_time, 0.0);
    // NaN stands for an end that was not set. It equals nothing, not even itself, so it has to be
    // tested with isnan().
    EXPECT_TRUE(std::isnan(inf->def->end_time));
    EXPECT_FALSE(inf->def->window);
    EXPECT_TRUE(inf->parts.empty());
    EXPECT_TRUE(inf->events.empty());
    EXPECT_EQ(inf->length, 0.0);
    EXPECT_TRUE(std::isnan(inf->pull));
}

TEST(PuppetAnimations, OnlyAPullMakesAnAnimationWithoutParts) {
    const one_anime_t anime = AnimeOf({{".P", 0.25}});
    ASSERT_NE(anime.inf, nullptr);
    EXPECT_EQ(anime.inf->pull, 0.25f);
    ASSERT_NE(anime.def(), nullptr);
    EXPECT_EQ(anime.def()->parts, nullptr);
    EXPECT_EQ(anime.def()->lead_time, 0.0);
    EXPECT_FALSE(anime.def()->window);
}

struct timing_case_t {
    const char* what;
    json object;
    // The values expected after the adjustment, not those written in the object. NAN as the end
    // expects it to stay unset.
    double lead, hold, end;
    bool window;
};

TEST(PuppetAnimations, TimingValuesAndTheirAdjustment) {
    // A positive lead of 0.5 moves a hold of 1 to 1.5 and an end of 2 to 2.5. With -0.5 the sign
    // is dropped from the lead, and hold and end stay at 1 and 2. A hold that is not given counts
    // as 0, so it becomes the lead. The window is set as soon as one timing value is read; a pull
    // alone does not set it.
    const timing_case_t cases[] = {
        {"a positive lead shifts hold and end",
         {{".L", 0.5}, {".H", 1}, {".D", 2}},
         0.5,
         1.5,
         2.5,
         true},
        {"a negative lead makes them absolute",
         {{".L", -0.5}, {".H", 1}, {".D", 2}},
         0.5,
         1,
         2,
         true},
        {"the order of the keys does not matter", {{".D", 2}, {".L", 0.5}}, 0.5, 0.5, 2.5, true},
        {"a lead as text is ignored", {{".L", "0.5"}, {".H", 1}}, 0, 1, NAN, true},
        {"null, booleans and arrays are ignored",
         {{".L", nullptr}, {".H", true}, {".D", json::array({1})}, {".P", 1}},
         0,
         0,
         NAN,
         false},
        {"an unsigned hold", {{".H", 4000000000u}}, 0, 4e9, NAN, true},
        {"a lead without end keeps the end unset", {{".L", 1}, {".H", 1}}, 1, 2, NAN, true},
        {"lower-case letters are no timing keys",
         {{".l", 1}, {".h", 1}, {".P", 1}},
         0,
         0,
         NAN,
         false},
        {"any first character counts", {{"xL", 2}, {"-H", 1}}, 2, 3, NAN, true},
    };
    for (const timing_case_t& c : cases) {
        const one_anime_t anime = AnimeOf(c.object);
        ASSERT_NE(anime.def(), nullptr) << c.what;
        EXPECT_EQ(anime.def()->lead_time, c.lead) << c.what;
        EXPECT_EQ(anime.def()->hold_time, c.hold) << c.what;
        // An equality check against NaN would fail even when the end is rightly unset, hence the
        // separate branch.
        if (std::isnan(c.end)) {
            EXPECT_TRUE(std::isnan(anime.def()->end_time)) << c.what;
        } else {
            EXPECT_EQ(anime.def()->end_time, c.end) << c.what;
        }
        EXPECT_EQ(anime.def()->window, c.window) << c.what;
    }
}

TEST(PuppetAnimations, AnAnimationWrittenTwiceAdjustsOncePerObject) {
    json root = json::object();
    // Both spellings name one animation and are read in the order written. The first object gives
    // a hold of 1 + 0.5 = 1.5. The second has only a pull, but the adjustment runs again with the
    // lead kept from before: 1.5 + 0.5 = 2.0.
    root["m"]["p"]["run"] = {{".L", 0.5}, {".H", 1}};
    root["m"]["p"]["RUN"] = {{".P", 2}};
    const implement_t::shared_t store = StoreOf(root);
    const implement_t::anime_inf_t* run = Anime(*Find(store, kind_model, u"p"), "RUN");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->def->hold_time, 2.0) << "the positive lead was added twice";
    EXPECT_EQ(run->pull, 2.0f);
}

struct part_case_t {
    const char* what;
    json part;
    std::uint32_t flags;
    double a;
    // Compared only when flag 2 is set; otherwise a is compared, since both live in one slot of
    // the part.
    std::int32_t count;
    double b, c;
    const char* name;
};

TEST(PuppetAnimations, PartsReadTheValuesOfTheirFlagsInOrder) {
    // Each flag takes the next value of the array, and 16 is read before 4: for 31 the values go
    // to a = 0.5, count = 4, c = 0.1, b = 0.2 and the name X. A value of the wrong type still uses
    // up its place, so in the case of 13 the name is found after two unreadable ones. When
    // missing, b is 0 but c is NaN.
    const part_case_t cases[] = {
        {"[9, 0.25, n]", json::array({9, 0.25, "walk"}), 9, 0.25, 0, 0, NAN, "WALK"},
        {"[10, 3, n]", json::array({10, 3, "walk"}), 10, 0, 3, 0, NAN, "WALK"},
        {"[8, n]", json::array({8, "Walk"}), 8, 0, 0, 0, NAN, "WALK"},
        {"[12, 0.2, n]", json::array({12, 0.2, "walk"}), 12, 0, 0, 0.2, NAN, "WALK"},
        {"[1, 0.5]", json::array({1, 0.5}), 1, 0.5, 0, 0, NAN, ""},
        {"[8] has no name", json::array({8}), 8, 0, 0, 0, NAN, ""},
        {"order 1 2 16 4 8", json::array({31, 0.5, 4, 0.1, 0.2, "x"}), 31, 0.5, 4, 0.2, 0.1, "X"},
        {"bit 31 is cleared", json::array({-2147483647 - 1 + 8, "w"}), 8, 0, 0, 0, NAN, "W"},
        {"unreadable values count as read", json::array({13, "t", nullptr, "x"}), 13, 0, 0, 0, NAN,
         "X"},
        {"missing values take defaults", json::array({21}), 21, 0, 0, 0, NAN, ""},
        {"a name's text may be a number", json::array({8, 12}), 8, 0, 0, 0, NAN, "12"},
        {"other bits are carried", json::array({0x108, "w"}), 0x108, 0, 0, 0, NAN, "W"},
        {"a real head is truncated", json::array({8.9, "w"}), 8, 0, 0, 0, NAN, "W"},
    };
    for (const part_case_t& c : cases) {
        // The outer array is the parts list, the inner one its single part.
        const one_anime_t anime = AnimeOf(json::array({c.part}));
        ASSERT_NE(anime.parts(), nullptr) << c.what;
        ASSERT_EQ(anime.parts()->size(), 1u) << c.what;
        const anime_part_t& part = anime.parts()->front();
        EXPECT_EQ(part.flags, c.flags) << c.what;
        // With flag 2 the slot holds a count, and reading it as a duration would give a
        // meaningless number.
        if ((c.flags & 2) != 0) {
            EXPECT_EQ(part.a_count(), c.count) << c.what;
        } else {
            EXPECT_EQ(part.a(), c.a) << c.what;
        }
        EXPECT_EQ(part.b, c.b) << c.what;
        if (std::isnan(c.c)) {
            EXPECT_TRUE(std::isnan(part.c)) << c.what;
        } else {
            EXPECT_EQ(part.c, c.c) << c.what;
        }
        EXPECT_EQ(std::string(part.name.view()), c.name) << c.what;
    }
}

TEST(PuppetAnimations, TimedAndCountedShareOneSlot) {
    // Flags 1 and 2 together: 1.5 is stored first, then 7 is written over part of it.
    const one_anime_t anime = AnimeOf(json::array({json::array({3, 1.5, 7})}));
    ASSERT_NE(anime.parts(), nullptr);
    const anime_part_t& part = anime.parts()->front();
    EXPECT_EQ(part.a_count(), 7) << "the count overwrites the low bits of the duration";
    // Only low bits changed, so the result lies very close to 1.5. The comparison has to be exact
    // to see it.
    EXPECT_NE(part.a(), 1.5);
}

TEST(PuppetAnimations, MalformedPartsAreSkipped) {
    // Text, null and missing heads, and entries that are no arrays, are passed over one by one.
    // The good part comes last to prove that the bad ones do not end the reading.
    const one_anime_t anime = AnimeOf(json::array({json::array({"8", "text head"}), json::array(),
                                                   json::array({nullptr, "null head"}), 5, "scalar",
                                                   json::object(), json::array({8, "kept"})}));
    ASSERT_NE(anime.parts(), nullptr);
    ASSERT_EQ(anime.parts()->size(), 1u);
    EXPECT_EQ(std::string(anime.parts()->front().name.view()), "KEPT");
}

TEST(PuppetAnimations, AListWithoutPartsKeepsTheEarlierList) {
    json root = json::object();
    // All four spellings fold to one name. Only this first one holds a usable part; the later ones
    // bring an unreadable list, an empty list and a text, and none of them may clear what is
    // already there.
    root["m"]["p"]["walk"] = json::array({json::array({8, "first"})});
    root["m"]["p"]["Walk"] = json::array({json::array({"no"}), 3});
    root["m"]["p"]["WALK"] = {{".A", json::array()}, {".P", 1}};
    root["m"]["p"]["wALK"] = {{".A", "not a list"}};
    const implement_t::shared_t store = StoreOf(root);
    const implement_t::anime_inf_t* walk = Anime(*Find(store, kind_model, u"p"), "WALK");
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(walk->def->parts, nullptr);
    ASSERT_EQ(walk->def->parts->size(), 1u);
    EXPECT_EQ(std::string(walk->def->parts->front().name.view()), "FIRST");
}

TEST(PuppetAnimations, ANonListValueMakesNoAnimation) {
    json root = json::object();
    root["m"]["p"]["scalar"] = 5;
    root["m"]["p"]["empty"] = json::array();
    root["m"]["p"][".l"] = "frame";
    const implement_t::shared_t store = StoreOf(root);
    const definition_t* definition = Find(store, kind_model, u"p");
    // The definition exists even though none of its values makes an animation, so finding one does
    // not promise that it has any.
    ASSERT_NE(definition, nullptr);
    EXPECT_TRUE(definition->animations.empty());
    EXPECT_EQ(definition->model, 1) << "the animation keys still wrote the flags";
}

TEST(PuppetAnimations, ALaterPartsListReplacesTheEarlierOne) {
    json root = json::object();
    root["m"]["p"]["walk"] = json::array({json::array({8, "first"})});
    // The later list has two parts. A total of two and not three shows that it replaces the
    // earlier list and is not appended to it.
    root["m"]["p"]["WALK"] = {{".A", json::array({json::array({1, 1}), json::array({8, "b"})})}};
    const implement_t::shared_t store = StoreOf(root);
    const implement_t::anime_inf_t* walk = Anime(*Find(store, kind_model, u"p"), "walk");
    ASSERT_NE(walk, nullptr);
    ASSERT_EQ(walk->def->parts->size(), 2u);
    EXPECT_EQ(walk->def->parts->at(0).flags, 1u);
    EXPECT_EQ(std::string(walk->def->parts->at(1).name.view()), "B");
}

}  // namespace puppet_defs_anime_test
