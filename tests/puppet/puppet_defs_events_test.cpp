// The events of the puppet definitions: the event list of an animation, the
// classes and their arguments, and the trail parameters of kind 7.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "puppet/definition_readers.h"
#include "puppet/definitions.h"
#include "puppet/events.h"
#include "puppet_document.h"
#include "tlib/tdl_reader.h"

namespace puppet_defs_events_test {

using namespace tavrin::puppet;
using namespace puppet_testing;
using tavrin::basic_string_t;
using event_list_t = std::vector<std::pair<double, const event_t*>>;

// The events of animation "A" of a definition whose "a" holds {".E": list}.
struct events_of_t {
    // Lists the events in the order the animation keeps them, which is by time. The pointers are
    // borrowed: `store` owns the events, so a test must keep this object alive while it looks at
    // them. Without an animation "A" the list stays empty.
    explicit events_of_t(const json& list) : store(StoreOfDefinition({{"a", {{".E", list}}}})) {
        const implement_t::anime_inf_t* inf = Anime(*Find(store, kind_model, u"p"), "A");
        if (inf != nullptr) {
            for (const auto& [time, event] : inf->events) {
                events.emplace_back(time, event.get());
            }
        }
    }
    // The index counts in time order, not in the order of the written list. An index past the end
    // throws from `vector::at`; an event of another class makes the cast null, and the message
    // tells which index it was.
    template <class T>
    const T& at(std::size_t i) const {
        const T* event = dynamic_cast<const T*>(events.at(i).second);
        EXPECT_NE(event, nullptr) << "event " << i;
        return *event;
    }

    implement_t::shared_t store;
    event_list_t events;
};

// An event is written as [kind, time, arguments...], and kind 0 reads as a sound. A missing or
// wrongly typed name does not drop the event: it stays with an empty name and volume 1.
TEST(PuppetEvents, SoundNamesMustBeTexts) {
    const events_of_t list(json::array(
        {json::array({0, 1.5}), json::array({0, 1.5, 7}), json::array({0, 2, "se010", 0.5})}));
    ASSERT_EQ(list.events.size(), 3u);
    EXPECT_EQ(list.events[0].first, 1.5);
    EXPECT_TRUE(list.at<sound_t>(0).name.empty());
    EXPECT_EQ(list.at<sound_t>(0).volume, 1.0f);
    EXPECT_TRUE(list.at<sound_t>(1).name.empty()) << "a number is no sound name";
    EXPECT_EQ(list.at<sound_t>(2).name, u"se010");
    EXPECT_EQ(list.at<sound_t>(2).volume, 0.5f);
}

// Nine of the ten entries are dropped: the kinds 3, 9 and -1, the missing times, the times that
// are null, a text or an array, and the two entries that are no arrays. "0.5" shows that a text is
// not converted to a time.
TEST(PuppetEvents, SkippedEvents) {
    const events_of_t list(json::array(
        {json::array({3, 0.2, "x"}), json::array({9, 0.2}), json::array({-1, 0.2}),
         json::array({1}), json::array({1, nullptr}), json::array({1, "0.5"}),
         json::array({1, json::array()}), 1, json::object(), json::array({1, 0.7, 4, 2.5})}));
    ASSERT_EQ(list.events.size(), 1u);
    EXPECT_EQ(list.events[0].first, 0.7);
    EXPECT_EQ(list.at<callback_t>(0).number, 4);
    EXPECT_EQ(list.at<callback_t>(0).value, 2.5);
}

// Sorting by time moves callback 2 (0.1) to the front, and the three at 0.5 follow as written,
// giving 2, 1, 3, 4. A container with one event per time would lose two of them, and an unstable
// sort could swap them.
TEST(PuppetEvents, EqualTimesKeepTheListOrder) {
    const events_of_t list(json::array({json::array({1, 0.5, 1}), json::array({1, 0.1, 2}),
                                        json::array({1, 0.5, 3}), json::array({1, 0.5, 4})}));
    ASSERT_EQ(list.events.size(), 4u);
    std::vector<std::int32_t> order;
    for (std::size_t i = 0; i < 4; ++i) {
        order.push_back(list.at<callback_t>(i).number);
    }
    EXPECT_EQ(order, (std::vector<std::int32_t>{2, 1, 3, 4}));
}

// "run", "RUN" and "Run" name one animation, since animation names ignore case. Neither the list
// with the skipped kind 3 nor the text in place of a list may clear the callback that the first
// key read.
TEST(PuppetEvents, AnAllSkippedListKeepsTheEarlierEvents) {
    json root = json::object();
    root["m"]["p"]["run"] = {{".E", json::array({json::array({1, 0.3, 5})})}};
    root["m"]["p"]["RUN"] = {{".E", json::array({json::array({3, 0.3})})}};
    root["m"]["p"]["Run"] = {{".E", "no list"}};
    root["m"]["p"]["walk"] = {{".E", json::array({json::array({9, 0.3})})}};
    const implement_t::shared_t store = StoreOf(root);
    const definition_t* definition = Find(store, kind_model, u"p");
    const implement_t::anime_inf_t* run = Anime(*definition, "RUN");
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(run->events.size(), 1u);
    EXPECT_EQ(dynamic_cast<const callback_t&>(*run->events.begin()->second).number, 5);
    EXPECT_EQ(Anime(*definition, "WALK"), nullptr) << "no event read: no animation made";
}

// One event left, and of the other class, shows that the second list took the place of the first
// instead of being added to it. A replacement needs at least one event that can be read, as the
// test above shows.
TEST(PuppetEvents, ALaterListReplacesTheEvents) {
    json root = json::object();
    root["m"]["p"]["run"] = {{".E", json::array({json::array({1, 0.3, 5})})}};
    root["m"]["p"]["RUN"] = {{".E", json::array({json::array({5, 0.1, 2})})}};
    const implement_t::shared_t store = StoreOf(root);
    const implement_t::anime_inf_t* run = Anime(*Find(store, kind_model, u"p"), "run");
    ASSERT_EQ(run->events.size(), 1u);
    EXPECT_EQ(dynamic_cast<const hide_accessory_t&>(*run->events.begin()->second).slot, 2);
}

// The times rise from 0.1 to 0.8, so an event's index in `list` equals its place in the written
// array. Entries with nothing after the time show the defaults of their class.
TEST(PuppetEvents, EveryKindReadsItsArguments) {
    const events_of_t list(json::array({
        json::array({2, 0.1, 3, 1.5, true}),
        json::array({2, 0.2}),
        json::array({4, 0.3, 1, 0.5, 1, 2, 0.1, 0.2, 0.3, 2, 3, 4}),
        json::array({4, 0.4}),
        json::array({5, 0.5, 1}),
        json::array({6, 0.6, 0, "open", "idle"}),
        json::array({6, 0.7, 0, 5, nullptr}),
        json::array({7, 0.8}),
    }));
    ASSERT_EQ(list.events.size(), 8u);
    // After kind and time come the point, the size and the raised flag, here 3, 1.5 and true.
    const smoke_t& smoke = list.at<smoke_t>(0);
    EXPECT_EQ(smoke.point, 3);
    EXPECT_EQ(smoke.size, 1.5f);
    EXPECT_TRUE(smoke.raised);
    // The default point is -1, not 0, so an absent argument stays distinct from point 0.
    const smoke_t& bare_smoke = list.at<smoke_t>(1);
    EXPECT_EQ(bare_smoke.point, -1);
    EXPECT_EQ(bare_smoke.size, 0.0f);
    EXPECT_FALSE(bare_smoke.raised);
    // The ten arguments are the slot and then three triples: translation 0.5, 1, 2, rotation 0.1,
    // 0.2, 0.3 and scale 2, 3, 4. The checks pick elements from the triples, so a shift by one
    // place would show.
    const show_accessory_t& show = list.at<show_accessory_t>(2);
    EXPECT_EQ(show.slot, 1);
    EXPECT_EQ(show.translation[0], 0.5f);
    EXPECT_EQ(show.translation[2], 2.0f);
    EXPECT_EQ(show.rotation[1], 0.2f);
    EXPECT_EQ(show.scale[0], 2.0f);
    EXPECT_EQ(show.scale[2], 4.0f);
    // The scale defaults to 1 and the translation to 0; a scale of 0 would shrink the accessory to
    // nothing.
    const show_accessory_t& bare_show = list.at<show_accessory_t>(3);
    EXPECT_EQ(bare_show.slot, -1);
    EXPECT_EQ(bare_show.translation[1], 0.0f);
    EXPECT_EQ(bare_show.scale[1], 1.0f);
    EXPECT_EQ(list.at<hide_accessory_t>(4).slot, 1);
    const anime_accessory_t& anime = list.at<anime_accessory_t>(5);
    EXPECT_EQ(anime.slot, 0);
    EXPECT_EQ(anime.animation, "open");
    EXPECT_EQ(anime.next, "idle");
    EXPECT_TRUE(list.at<anime_accessory_t>(6).animation.empty()) << "texts only";
    // The parameters exist even when the event gives none, with the defaults checked below. Mode
    // and factor remain unset, which differs from being set to 0.
    const begin_locus_t& locus = list.at<begin_locus_t>(7);
    EXPECT_EQ(locus.slot, -1);
    ASSERT_NE(locus.param, nullptr);
    EXPECT_EQ(locus.param->duration, std::numeric_limits<double>::max());
    EXPECT_EQ(locus.param->colour, 0xFFFFFFFFu);
    EXPECT_EQ(locus.param->fade_curve, 20);
    EXPECT_EQ(locus.param->fade_time, 0.5);
    EXPECT_EQ(locus.param->grow_curve, 20);
    EXPECT_EQ(locus.param->grow_time, 0.5);
    EXPECT_EQ(locus.param->width, 1.0f);
    EXPECT_EQ(locus.param->sample_rate, 60);
    EXPECT_TRUE(locus.param->texture.empty());
    EXPECT_FALSE(locus.param->mode.has_value());
    EXPECT_FALSE(locus.param->factor.has_value());
}

// The alpha argument overwrites the top byte of the colour and leaves the other three: 0xFF336699
// becomes 0xCC336699, as 204 is 0xCC. The unrounded 0.8 is kept beside it in `alpha`.
TEST(PuppetEvents, ABodyTrailOfSixTenthsWithAlphaByte204) {
    // [7, 0.1, -1, 0.6, c, 0.8] with c an opaque colour: 0.8 x 255 + 0.5
    // truncated is 204.
    const events_of_t list(json::array({json::array({7, 0.1, -1, 0.6, 0xFF336699u, 0.8})}));
    ASSERT_EQ(list.events.size(), 1u);
    EXPECT_EQ(list.events[0].first, 0.1);
    const begin_locus_t& locus = list.at<begin_locus_t>(0);
    EXPECT_EQ(locus.slot, -1);
    EXPECT_EQ(locus.param->duration, 0.6);
    EXPECT_EQ(locus.param->colour, 0xCC336699u);
    EXPECT_EQ(locus.param->alpha, 0.8f);
    EXPECT_EQ(locus.param->sample_rate, 60);
}

// The trail parameters read from `elements` (the arguments after the slot).
implement_t::locus_param_t ParamOf(const json& elements) {
    // Writes `elements` as a document of its own and parses it back, so the reader sees the same
    // kind of nodes as in a load, without an event or a definition around them.
    const std::vector<std::uint8_t> bytes = Document(elements);
    const std::uint8_t* cursor = bytes.data();
    const tavrin::tdl::node_t root =
        tavrin::tdl::parse_tree(cursor, bytes.data() + bytes.size(), false);
    // The iterator starts at the duration, the first element that `read_locus_param` takes; the
    // reader then goes on by position.
    array_iterator_t it = tavrin::tdl::iterate_array(root);
    implement_t::locus_param_t param;
    read_locus_param(it, param);
    return param;
}

TEST(PuppetEvents, TheAlphaByteRule) {
    struct row_t {
        double alpha;
        std::uint32_t byte;
    };
    for (const row_t row : {row_t{2.0, 255}, row_t{-1.0, 0}, row_t{0.5, 128}, row_t{0.8, 204},
                            row_t{0.0, 0}, row_t{1.0, 255}, row_t{1e30, 255}}) {
        const implement_t::locus_param_t param = ParamOf(json::array({1, 0x00123456u, row.alpha}));
        EXPECT_EQ(param.colour, (row.byte << 24) | 0x123456u) << row.alpha;
    }
    // NaN fails every ordered comparison, so a plain limit to 0..1 can let it through; the rule
    // wants byte 0 for it. The colour starts with 0xFF here to show that the byte is really
    // overwritten.
    const implement_t::locus_param_t nan_alpha =
        ParamOf(json::array({1, 0xFF123456u, std::numeric_limits<double>::quiet_NaN()}));
    EXPECT_EQ(nan_alpha.colour, 0x00123456u);
}

// The rate is the ninth element, after the width. 0 and -5 are raised to 1, while 30 passes
// unchanged.
TEST(PuppetEvents, TheSampleRateIsAtLeastOne) {
    for (const std::int32_t rate : {0, -5}) {
        const implement_t::locus_param_t param =
            ParamOf(json::array({1, 0xFFFFFFFFu, 1, 20, 0.5, 20, 0.5, 1, rate}));
        EXPECT_EQ(param.sample_rate, 1) << rate;
    }
    EXPECT_EQ(ParamOf(json::array({1, 0xFFFFFFFFu, 1, 20, 0.5, 20, 0.5, 1, 30})).sample_rate, 30);
}

// `head` ends with the texture, its tenth element; the mode and the factor may follow as the
// eleventh and twelfth.
TEST(PuppetEvents, TheOptionalModeAndFactor) {
    const json head = json::array({2.0, 0xFF0000FFu, 0.5, 3, 0.25, 4, 0.75, 2.0, 30, "streak"});
    json with_both = head;
    with_both.push_back(6);
    with_both.push_back(1.5);
    const implement_t::locus_param_t both = ParamOf(with_both);
    EXPECT_EQ(both.duration, 2.0);
    // Alpha 0.5 gives byte 128, which is 0x80, in place of the 0xFF of the written colour.
    EXPECT_EQ(both.colour, 0x800000FFu);
    EXPECT_EQ(both.fade_curve, 3);
    EXPECT_EQ(both.fade_time, 0.25);
    EXPECT_EQ(both.grow_curve, 4);
    EXPECT_EQ(both.grow_time, 0.75);
    EXPECT_EQ(both.width, 2.0f);
    EXPECT_EQ(both.sample_rate, 30);
    EXPECT_EQ(both.texture, u"streak");
    ASSERT_TRUE(both.mode.has_value());
    // 6 is binary 110, and its low two bits are 10, so the mode is 2.
    EXPECT_EQ(*both.mode, 2u) << "6 keeps its low two bits";
    ASSERT_TRUE(both.factor.has_value());
    EXPECT_EQ(*both.factor, 1.5f);

    // Elements are read by position: the text "6" uses up the place of the mode, so 2.5 still
    // lands in the factor. If the reader left the text unread, the factor would not get its
    // number.
    json not_numbers = head;
    not_numbers.push_back("6");
    not_numbers.push_back(2.5);
    const implement_t::locus_param_t factor_only = ParamOf(not_numbers);
    EXPECT_FALSE(factor_only.mode.has_value()) << "a text is taken but is no mode";
    ASSERT_TRUE(factor_only.factor.has_value());
    EXPECT_EQ(*factor_only.factor, 2.5f);

    // Index 9 is the texture. The number 12 is not turned into the text "12" here, unlike a number
    // in the face list.
    json texture_number = head;
    texture_number[9] = 12;
    EXPECT_TRUE(ParamOf(texture_number).texture.empty()) << "the texture must be a text";
}

}  // namespace puppet_defs_events_test
