// Sequences and the player: the timeline laid out once (order kept for
// zero durations, pauses, endless tails, part lengths from the holder, the
// kind-wide parts, the one-part sequences of undefined names), the player's
// events before its parts, its end and the holder calls of each part.

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "puppet_fixture.h"

namespace puppet_seq_test {

using namespace tavrin::puppet;
using namespace puppet_testing;

// Stands for the length of a sequence without an end and for the time of its end marker.
const double kInf = std::numeric_limits<double>::infinity();

// The next double after t. The timeline uses this smallest step to keep a part of zero length
// apart from the one after it; added to an ordinary duration it is lost in rounding, so Above(0.0)
// + 0.25 is 0.25.
double Above(double t) {
    return std::nextafter(t, kInf);
}

// The start times in timeline order. The last one belongs to the end marker, so a sequence of two
// parts gives three times.
std::vector<double> Times(const implement_t::anime_inf_t& sequence) {
    std::vector<double> times;
    for (const auto& [time, part] : sequence.parts)
        times.push_back(time);
    return times;
}

basic_string_t<char> Name(const char* text) {
    return basic_string_t<char>(text);
}

// A sprite puppet (one sub-step a step) "p" of the definitions `root`.
struct SeqWorld : PuppetWorld {
    // The definitions are loaded before the puppet is made, and Take then throws away the start of
    // its default passive, so a test's log begins empty. The holder has copied the lengths by
    // then: a test that adds lengths later must make another puppet.
    explicit SeqWorld(const char* root) {
        Define(json::parse(root));
        puppet = Make(kind_sprite);
        Take();
    }
    implement_t& Implement() { return puppet->implement(); }
    // Returns the cached sequence itself, laid out on the first request, so two calls with the
    // same name and flag give the same object.
    const implement_t::anime_inf_t& Info(const char* name, bool loop = false) {
        return Implement().anime_info(Name(name), loop);
    }
    // As a member of the derived struct it is destroyed before the base's system, scene and store,
    // which it was made with.
    std::shared_ptr<puppet_t> puppet;
};

TEST(PuppetSequence, ZeroSecondPartsKeepTheirOrderOnTheTimeline) {
    SeqWorld world(R"({"s": {"p": {"TWO": [[1, 0], [1, 0]]}}})");
    const auto& sequence = world.Info("TWO");
    // The first part starts at 0 and lasts nothing, so the second is moved to the next double and
    // the end to the one after that. With equal times the order of the parts could not be told
    // from the timeline.
    EXPECT_EQ(Times(sequence), (std::vector<double>{0.0, Above(0.0), Above(Above(0.0))}));
    EXPECT_EQ(sequence.length, Above(Above(0.0)));
    // Laying out uses up the raw definition; a null def marks a sequence that is ready.
    EXPECT_EQ(sequence.def, nullptr) << "prepared once";
    EXPECT_EQ(sequence.parts.rbegin()->second.flags, 0x80000000u) << "the end marker";
}

TEST(PuppetSequence, PartsLastAsTheirKindSays) {
    const struct {
        const char* parts;
        std::vector<double> times;
    } cases[] = {
        // A plain pause lasts 0.5 s, none with any of the flags 16-31.
        {"[[0], [1, 0.25]]", {0.0, 0.5, 0.75}},
        {"[[65536], [1, 0.25]]", {0.0, Above(0.0), 0.25}},
        // An animation part lasts the holder's length (WALK 0.4 s), counted
        // ones their passes.
        {"[[8, \"walk\"], [10, 3, \"walk\"], [1, 0.1]]", {0.0, 0.4, 1.6, 1.7}},
        // From an offset: 1.0 s x 3 passes from 2.5 s in is 0.5 s.
        {"[[14, 3, 2.5, \"run\"], [1, 0.1]]", {0.0, 0.5, 0.6}},
        // The last part counted adds its passes; timed, its time.
        {"[[1, 0.25], [10, 2, \"walk\"]]", {0.0, 0.25, 1.05}},
        // An undefined holder animation lasts 0.
        {"[[8, \"none\"], [1, 0.25]]", {0.0, Above(0.0), Above(0.0) + 0.25}},
    };
    for (const auto& c : cases) {
        // A fresh world for each case, with the parts pasted into a definition of the animation X.
        SeqWorld world((std::string(R"({"s": {"p": {"X": )") + c.parts + "}}}").c_str());
        world.lengths["WALK"] = 0.4;
        world.lengths["RUN"] = 1.0;
        // The holder the puppet was made with knows the lengths above only
        // through a new one.
        auto puppet = world.Make(kind_sprite, u"p");
        const auto& sequence = puppet->implement().anime_info(Name("X"), false);
        const std::vector<double> times = Times(sequence);
        // Stops here on a mismatch, since the loop below indexes both lists together.
        ASSERT_EQ(times.size(), c.times.size()) << c.parts;
        for (std::size_t i = 0; i < times.size(); ++i)
            EXPECT_DOUBLE_EQ(times[i], c.times[i]) << c.parts << " entry " << i;
    }
}

TEST(PuppetSequence, APlainLastPartMakesTheSequenceEndless) {
    SeqWorld world(R"({"s": {"p": {"IDLE": [[1, 0.25], [8, "stand"]]}}})");
    const auto& sequence = world.Info("IDLE");
    // The last part names an animation but has neither a time nor a count, so the end marker lies
    // at infinity while the first part still takes its 0.25 s.
    EXPECT_EQ(Times(sequence), (std::vector<double>{0.0, 0.25, kInf}));
    EXPECT_EQ(sequence.length, kInf);
    ASSERT_TRUE(world.puppet->play(Name("IDLE"), {}, true, 0.0).started);
    // Kept as a bare pointer only to check later that the same player is still in place.
    implement_t::player_t* player = world.Implement().player.get();
    // The second part, at 0.25 s, is still to come; the step of 0.3 s starts it and leaves nothing
    // but the marker.
    EXPECT_FALSE(player->ended);
    PuppetWorld::Step(*world.puppet, 0.3);
    EXPECT_EQ(world.Implement().player.get(), player);
    EXPECT_TRUE(player->ended) << "only the end marker is left";
    PuppetWorld::Step(*world.puppet, 1000.0);
    EXPECT_EQ(world.Implement().player.get(), player) << "the play never ends on its own";
}

TEST(PuppetSequence, PartLengthsFromAnOffsetAreNormalised) {
    // Whole passes inside the offset are taken off the count: 2.5 s into 3 passes of 1.0 s leaves
    // 1 pass from 0.5 s, and exactly 3.0 s leaves none. Huge offsets come back as one length with
    // no passes. A length of zero or infinity cannot be divided by, so the offset becomes 0 and
    // the count stays. A negative count gives 0 passes and leaves the offset alone.
    const struct {
        double start;
        std::int32_t passes;
        double length;
        double start_out;
        std::int32_t passes_out;
    } cases[] = {
        {2.5, 3, 1.0, 0.5, 1},  {0.5, 3, 1.0, 0.5, 3},     {3.0, 3, 1.0, 0.0, 0},
        {kInf, 3, 1.0, 1.0, 0}, {DBL_MAX, 3, 1.0, 1.0, 0}, {2.5, 3, 0.0, 0.0, 3},
        {2.5, 3, kInf, 0.0, 3}, {2.5, -2, 1.0, 2.5, 0},    {1e9, 2000000000, 1.0, 0.0, 1000000000},
    };
    for (const auto& c : cases) {
        const normalised_start_t n = normalise_start(c.start, c.passes, c.length);
        EXPECT_DOUBLE_EQ(n.start, c.start_out) << c.start << " " << c.passes << " " << c.length;
        EXPECT_EQ(n.passes, c.passes_out) << c.start << " " << c.passes << " " << c.length;
    }
}

TEST(PuppetSequence, AnInfiniteOffsetGivesAPartOfNoLength) {
    SeqWorld world(R"({"s": {"p": {}}})");
    definition_t& definition = world.Definition(kind_sprite, u"p");
    // Built by hand because JSON has no way to write an infinite number. The raw parts go into
    // def, where the layout takes them from on first use.
    auto sequence = make_anime_inf();
    anime_part_t from_the_end;
    from_the_end.flags = 14;
    // The first number of a part is either a count or a time in seconds, and each has its own
    // setter; flags 14 read it as a count and b as the offset.
    from_the_end.set_a_count(3);
    from_the_end.b = kInf;
    from_the_end.name = upper_string_t("run");
    anime_part_t pause;
    pause.flags = 1;
    pause.set_a(0.1);
    sequence->def->parts =
        std::make_shared<std::vector<anime_part_t>>(std::vector<anime_part_t>{from_the_end, pause});
    // The animations are keyed by upper-case names.
    definition.animations[upper_string_t("END")] = sequence;
    world.lengths["RUN"] = 1.0;
    // A new puppet, since the holder of the first one was made before RUN had a length.
    auto puppet = world.Make(kind_sprite);
    // Nothing is left of 3 passes when starting at infinity, so the pause comes one smallest step
    // after 0, and its 0.1 s swallows that step.
    EXPECT_EQ(Times(puppet->implement().anime_info(Name("END"), false)),
              (std::vector<double>{0.0, Above(0.0), 0.1}));
}

TEST(PuppetSequence, NanDurationsAndOffsetsCountAsZero) {
    SeqWorld world(R"({"s": {"p": {}}})");
    definition_t& definition = world.Definition(kind_sprite, u"p");
    auto sequence = make_anime_inf();
    anime_part_t wait;
    wait.flags = 1;
    wait.set_a(std::nan(""));
    anime_part_t from;
    from.flags = 14;
    from.set_a_count(2);
    from.b = std::nan("");
    from.name = upper_string_t("run");
    anime_part_t last;
    last.flags = 1;
    last.set_a(std::nan(""));
    sequence->def->parts =
        std::make_shared<std::vector<anime_part_t>>(std::vector<anime_part_t>{wait, from, last});
    definition.animations[upper_string_t("ODD")] = sequence;
    world.lengths["RUN"] = 1.0;
    auto puppet = world.Make(kind_sprite);
    const auto& info = puppet->implement().anime_info(Name("ODD"), false);
    // The wait counts as 0 s, so the second part is at Above(0.0). Its offset counts as 0, giving
    // 2 passes of 1.0 s and a time of 2.0. The last part again adds only the smallest step.
    EXPECT_EQ(Times(info), (std::vector<double>{0.0, Above(0.0), 2.0, Above(2.0)}));
    // A NaN in one duration would spread to every later time, and NaN has no place in a timeline
    // ordered by time.
    EXPECT_FALSE(std::isnan(info.length));
}

TEST(PuppetSequence, TimingMarksComeFromTheDefinition) {
    SeqWorld world(R"({"s": {"p": {
        "A": {".A": [[1, 0.5]], ".L": 0.5, ".H": 1, ".P": 2},
        "B": {".A": [[1, 0.5]], ".H": 1, ".D": 0.5},
        "C": {".A": [[1, 0.5]], ".H": 0.5, ".D": 1}}}})");
    const auto& a = world.Info("A");
    EXPECT_EQ(a.lead_time, 0.5);
    // The hold time counts from the lead time: 0.5 + 1.
    EXPECT_EQ(a.hold_time, 1.5);
    EXPECT_EQ(a.end_time, 1.5) << "no end time: the hold time";
    EXPECT_TRUE(a.window);
    // The length comes from the parts alone; the marks may lie beyond it.
    EXPECT_EQ(a.length, 0.5);
    // The given end of 0.5 s lies before the hold time of 1 s, so it is moved to just after it. In
    // C the end of 1 s is already later than 0.5 s and stays.
    EXPECT_EQ(world.Info("B").end_time, Above(1.0)) << "never before the hold time";
    EXPECT_EQ(world.Info("C").end_time, 1.0);
    const puppet_t::play_result_t played = world.puppet->play(Name("a"), {}, true, 0.0);
    // The play hands out the cached sequence, not a copy, and finds it by the lower-case name too.
    EXPECT_EQ(played.marks, &a);
    EXPECT_EQ(world.Implement().sequence_pull, 2.0f);
    EXPECT_EQ(world.Implement().pull, 2.0f) << "the sequence's pull becomes the base";
}

TEST(PuppetSequence, EachPartStartsItsAnimationOnTheHolder) {
    SeqWorld world(R"({"s": {"p": {"ALL": [
        [8, "walk"], [12, 0.75, "walk"], [14, 2, 0.5, "walk"], [10, 3, "walk"],
        [24, 0.125, "walk"], [1, 0.25]]}}})");
    // WALK must be in the table before the second puppet's holder is made; its length of 1.0 s is
    // what places the parts below.
    world.lengths["WALK"] = 1.0;
    auto puppet = world.Make(kind_sprite);
    world.Take();
    ASSERT_TRUE(puppet->play(Name("ALL"), {}, false, 0.0).started);
    // At 0, 1, 1.25, 2.75, 5.75 and 6.75 s; the end at 7 s.
    for (int i = 0; i < 16; ++i)
        PuppetWorld::Step(*puppet, 0.5);
    const lines_t log = world.Take();
    // One holder call for each of the six parts and one for the passive after the end; the 16
    // steps make 8 s, past the end at 7 s.
    ASSERT_EQ(log.size(), 7u);
    // The flags add up: 8 names an animation, 4 adds an offset, 2 a count of passes and 16 a
    // blend. So 12 calls play_from, 14 and 10 call play_passes (10 from offset 0), and 8 and 24
    // call play. Without a blend of its own a part hands over NaN.
    EXPECT_EQ(log[0], "play WALK c=nan");
    EXPECT_EQ(log[1], "from WALK c=nan at=0.75");
    EXPECT_EQ(log[2], "passes WALK c=nan at=0.5 n=2");
    EXPECT_EQ(log[3], "passes WALK c=nan at=0 n=3");
    EXPECT_EQ(log[4], "play WALK c=0.125");
    EXPECT_EQ(log[5], "stop") << "a part without an animation stops the holder";
    EXPECT_EQ(log[6], "play STAND c=nan random") << "the end returns to the passive";
}

TEST(PuppetSequence, EventsFireBeforeThePartsOfTheSameAdvance) {
    SeqWorld world(R"({"s": {"p": {"HIT": [[8, "stand"], [1, 0.5]]}}})");
    // The events go into the cached sequence, the same object the later play runs through, so they
    // must be added before the play starts.
    implement_t::anime_inf_t& hit = world.Implement().anime_info(Name("HIT"), false);
    hit.events.emplace(0.0, std::make_unique<RecordingEvent>(world.log, "a"));
    hit.events.emplace(0.0, std::make_unique<RecordingEvent>(world.log, "b"));
    hit.events.emplace(0.25, std::make_unique<RecordingEvent>(world.log, "c"));
    world.Take();
    ASSERT_TRUE(world.puppet->play(Name("HIT"), {}, true, 0.0).started);
    // Events of equal time fire in the order they were added. The STAND here is the part's
    // animation, not the passive, which would ask for a random start.
    EXPECT_EQ(world.Take(), (lines_t{"event a", "event b", "play STAND c=nan"}));
    PuppetWorld::Step(*world.puppet, 0.3);
    EXPECT_EQ(world.Take(), (lines_t{"event c"}));
    // The time is now 1.05 s. STAND lasts 1.0 s, so the second part has started and stopped the
    // holder, while the end at 1.5 s is still ahead.
    PuppetWorld::Step(*world.puppet, 0.75);
    EXPECT_EQ(world.Take(), (lines_t{"stop"}));
}

TEST(PuppetSequence, AnEventPastTheEndingAdvanceNeverFires) {
    SeqWorld world(R"({"s": {"p": {"HIT": [[1, 0.5]]}}})");
    implement_t::anime_inf_t& hit = world.Implement().anime_info(Name("HIT"), false);
    hit.events.emplace(0.4, std::make_unique<RecordingEvent>(world.log, "passed"));
    hit.events.emplace(0.7, std::make_unique<RecordingEvent>(world.log, "late"));
    ASSERT_TRUE(world.puppet->play(Name("HIT"), {}, true, 0.0).started);
    // Drops the "stop" that the part without an animation made at the start.
    world.Take();
    // This advance reaches 0.6 s and passes the end at 0.5 s: the event at 0.4 s still fires on
    // the way. The next step would reach 0.7 s, but the play is over by then.
    PuppetWorld::Step(*world.puppet, 0.6);
    PuppetWorld::Step(*world.puppet, 0.6);
    EXPECT_EQ(world.Take(), (lines_t{"event passed", "play STAND c=nan random"}));
}

TEST(PuppetSequence, AMinimumTimeHoldsTheEndBack) {
    SeqWorld world(R"({"s": {"p": {"SHORT": [[1, 0.5]]}}})");
    // The last argument is the minimum time: the parts are over after 0.5 s, yet the play is held
    // for 2.0 s.
    ASSERT_TRUE(world.puppet->play(Name("SHORT"), {}, true, 2.0).started);
    world.Take();
    int steps = 0;
    // The log was just emptied, so its first line is the passive coming back. The limit of 20
    // steps keeps a play that does not end from hanging the test.
    while (world.log->empty() && steps < 20) {
        PuppetWorld::Step(*world.puppet, 0.25);
        ++steps;
    }
    EXPECT_EQ(steps, 8) << "the end comes at the first advance with 2.0 s elapsed";
    EXPECT_EQ(world.Take(), (lines_t{"play STAND c=nan random"}));
}

TEST(PuppetSequence, ASequenceWithoutPartsEndsAtTheFirstAdvance) {
    SeqWorld world(R"({"s": {"p": {"EMPTY": {".P": 0.5}}}})");
    const puppet_t::play_result_t played = world.puppet->play(Name("EMPTY"), {}, true, 0.0);
    // A play that ends as it starts counts as not started, yet its marks are still handed back.
    EXPECT_FALSE(played.started);
    ASSERT_NE(played.marks, nullptr);
    EXPECT_EQ(played.marks->length, 0.0);
    EXPECT_EQ(world.puppet->anime_length(Name("EMPTY")), 0.0);
    // The end ran at once: the passive selection took the play's active
    // flag.
    ASSERT_NE(world.Implement().player, nullptr);
    // The player found here is the one of the passive that followed, not that of EMPTY.
    EXPECT_FALSE(world.Implement().player->active);
}

TEST(PuppetSequence, AnUndefinedNamePlaysTheHolderAnimationOnceOrLooping) {
    SeqWorld world(R"({"s": {"p": {}}})");
    world.lengths["JUMP"] = 0.75;
    auto puppet = world.Make(kind_sprite);
    world.Take();
    EXPECT_TRUE(puppet->play(Name("jump"), {}, true, 0.0).started);
    // A name without a definition gets a sequence of one part that plays a single counted pass, so
    // its length is the holder's 0.75 s.
    EXPECT_EQ(world.Take(), (lines_t{"passes JUMP c=nan at=0 n=1"}));
    EXPECT_EQ(puppet->anime_length(Name("jump")), 0.75);
    const auto& looping = puppet->implement().anime_info(Name("jump"), true);
    EXPECT_EQ(looping.length, kInf);
    // The looping and the single form are cached separately, as one is endless and the other is
    // not.
    EXPECT_NE(&looping, &puppet->implement().anime_info(Name("jump"), false));
    EXPECT_EQ(&looping, &puppet->implement().anime_info(Name("JUMP"), true)) << "cached";

    // The holder is asked and refuses, so its call is in the log all the same; the puppet then
    // falls back to the passive.
    EXPECT_FALSE(puppet->play(Name("fly"), {}, true, 0.0).started) << "no such holder animation";
    // The play before it made the passive selection start afresh.
    EXPECT_EQ(world.Take(), (lines_t{"passes FLY c=nan at=0 n=1", "play STAND c=nan random"}));
}

TEST(PuppetSequence, APuppetTakesTheKindWidePartsOfAnAnimationItLacks) {
    SeqWorld world(R"({"s": {
        "": {"HURT": [[1, 0.25], [1, 0.5]], "FALL": [[1, 1]]},
        "p": {"HURT": {".H": 2}}}})");
    const auto& hurt = world.Info("HURT");
    // The puppet's own HURT has no parts, so it takes those under the empty name: 0.25 s and then
    // 0.5 s.
    EXPECT_EQ(Times(hurt), (std::vector<double>{0.0, 0.25, 0.75}));
    EXPECT_EQ(hurt.hold_time, 2.0) << "its own times stay";
    // The puppet has no entry for FALL at all; asking for it creates one in the puppet's own
    // definition.
    EXPECT_EQ(world.Info("FALL").length, 1.0);
    const definition_t& own = world.Definition(kind_sprite, u"p");
    EXPECT_EQ(own.animations.count(upper_string_t("FALL")), 1u) << "made for the puppet";
    // The layout is done on the puppet's own entry, so the shared one keeps its raw parts for the
    // other puppets of the kind.
    EXPECT_NE(world.Definition(kind_sprite, u"").animations.at(upper_string_t("HURT"))->def,
              nullptr)
        << "the kind-wide one stays unprepared";
}

}  // namespace puppet_seq_test
