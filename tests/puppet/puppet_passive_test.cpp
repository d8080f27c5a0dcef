// Passive requests: the default STAND and BASIC, pushes that are reused,
// pushes during an active play, dropped handles, equal keys, restarts, the
// record form and a passive whose sequence ends as soon as it starts.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "puppet_fixture.h"

namespace puppet_passive_test {

using namespace tavrin::puppet;
using namespace puppet_testing;

basic_string_t<char> Name(const char* text) {
    return basic_string_t<char>(text);
}

// Asks the puppet itself, which answers null while an active play runs, so "none" here does not
// mean that the list of requests is empty.
std::string Current(const puppet_t& puppet) {
    const auto current = puppet.current_passive();
    return current != nullptr ? std::string(current->name.view()) : std::string("none");
}

// The request the selection made current.
std::string Selected(const puppet_t& puppet) {
    // The field is a weak reference, so a request whose owners have all let go reads as "none".
    const auto current = puppet.implement().current_passive.lock();
    return current != nullptr ? std::string(current->name.view()) : std::string("none");
}

// Each clone carries a value one higher than its source, so the number tells how many copies were
// made on the way: 7 pushed is 8 in the request and 9 in a copy of that request.
class Extra final : public passive_extra_t {
public:
    explicit Extra(int value) : value(value) {}
    std::unique_ptr<passive_extra_t> clone() const override {
        return std::make_unique<Extra>(value + 1);
    }
    int value;
};

TEST(PuppetPassive, ANewModelPuppetPlaysStand) {
    PuppetWorld world;
    auto puppet = world.Make(kind_model);
    // Both calls come from making the puppet: BASIC starts first and STAND then takes over.
    // "c=nan" is a blend handed over as NaN, "random" the random start flag.
    EXPECT_EQ(world.Take(), (lines_t{"play BASIC c=nan random", "play STAND c=nan random"}));
    EXPECT_EQ(Current(*puppet), "STAND");
    // STAND and BASIC are both still in the list; being outranked does not remove a request.
    EXPECT_EQ(puppet->implement().passives.size(), 2u);
}

TEST(PuppetPassive, WithoutStandTheModelFallsBackToBasic) {
    PuppetWorld world;
    // The holder copies the table of lengths when it is made, so the table must be changed before
    // Make.
    world.lengths.erase("STAND");
    auto puppet = world.Make(kind_model);
    // The holder writes its log line before it looks the name up, so the failed start of STAND
    // shows in the log as well.
    EXPECT_EQ(world.Take(), (lines_t{"play BASIC c=nan random", "play STAND c=nan random"}));
    EXPECT_EQ(Selected(*puppet), "BASIC");
    EXPECT_EQ(puppet->implement().passives.size(), 1u) << "STAND is not tried again";
    EXPECT_NE(puppet->implement().stand, nullptr) << "though the puppet still holds it";
}

TEST(PuppetPassive, TheSamePushTwiceGivesOneHandleAndStartsNothingNew) {
    PuppetWorld world;
    world.lengths["HUNGRY"] = 1.0;
    auto puppet = world.Make(kind_model);
    const face_ex face;
    // The handle must stay in a variable: a request leaves the list once its handle is dropped.
    const auto first = puppet->passive(Name("HUNGRY"), 5, true, false, face);
    world.Take();
    const auto second = puppet->passive(Name("HUNGRY"), 5, true, false, face);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(world.Take().empty());
    // BASIC, STAND and a single HUNGRY.
    EXPECT_EQ(puppet->implement().passives.size(), 3u);

    const auto forced = puppet->passive(Name("HUNGRY"), 5, true, true, face);
    EXPECT_NE(forced, first) << "force_new makes another";
    const auto other_loop = puppet->passive(Name("HUNGRY"), 5, false, false, face);
    EXPECT_NE(other_loop, first) << "another loop flag is another request";
}

TEST(PuppetPassive, AnEmptyNameGivesAHandleToZeroAndChangesNothing) {
    PuppetWorld world;
    auto puppet = world.Make(kind_model);
    world.Take();
    const std::shared_ptr<void> handle = puppet->passive(Name(""), 9, true, false, {});
    ASSERT_NE(handle, nullptr);
    // For an empty name the handle points at a 32-bit integer and not at a passive_t, so such a
    // handle must not be cast to a request.
    EXPECT_EQ(*static_cast<const std::int32_t*>(handle.get()), 0);
    EXPECT_EQ(puppet->implement().passives.size(), 2u);
    // No new selection is pending, although key 9 would have outranked the defaults had the name
    // counted.
    EXPECT_FALSE(puppet->implement().passives_dirty);
    EXPECT_TRUE(world.Take().empty());
}

TEST(PuppetPassive, APushDuringAnActivePlayStartsWhenThePlayEnds) {
    PuppetWorld world;
    world.Define(json::parse(R"({"m": {"p": {"ATTACK": [[1, 0.5]]}}})"));
    world.lengths["FROZEN"] = 1.0;
    auto puppet = world.Make(kind_model);
    ASSERT_TRUE(puppet->play(Name("ATTACK"), {}, true, 0.0).started);
    world.Take();
    // The push only marks the list as dirty; the selection waits for the active play to end.
    const auto frozen = puppet->passive(Name("FROZEN"), 10, true, false, {});
    EXPECT_TRUE(world.Take().empty()) << "not before the play ends";
    EXPECT_TRUE(puppet->implement().passives_dirty);
    EXPECT_EQ(Current(*puppet), "none") << "an active play has no request";
    // 0.4 s is still inside the 0.5 s of ATTACK; the next step reaches 0.6 s and so ends it.
    PuppetWorld::Step(*puppet, 0.4);
    EXPECT_TRUE(world.Take().empty());
    PuppetWorld::Step(*puppet, 0.2);
    // FROZEN starts directly, without STAND being started in between.
    EXPECT_EQ(world.Take(), (lines_t{"play FROZEN c=nan random"}));
    EXPECT_EQ(Current(*puppet), "FROZEN");
}

TEST(PuppetPassive, DroppingThePlayingHandleSelectsTheNextAtTheNextSubStep) {
    PuppetWorld world;
    world.lengths["HUG"] = 1.0;
    auto puppet = world.Make(kind_sprite);
    auto hug = puppet->passive(Name("HUG"), 3, true, false, {});
    EXPECT_EQ(Current(*puppet), "HUG");
    world.Take();
    // Letting go of the handle calls nothing on the holder; the change is noticed when the puppet
    // next advances.
    hug.reset();
    EXPECT_TRUE(world.Take().empty());
    PuppetWorld::Step(*puppet, 0.01);
    EXPECT_EQ(world.Take(), (lines_t{"play STAND c=nan random"}));
    EXPECT_EQ(Current(*puppet), "STAND");
    EXPECT_EQ(puppet->implement().passives.size(), 2u);
}

TEST(PuppetPassive, OfTwoEqualKeysTheLaterPushPlays) {
    PuppetWorld world;
    world.lengths["COLD"] = 1.0;
    world.lengths["HOT"] = 1.0;
    world.Define(json::parse(R"({"m": {"p": {"ATTACK": [[1, 0.5]]}}})"));
    auto puppet = world.Make(kind_model);
    ASSERT_TRUE(puppet->play(Name("ATTACK"), {}, true, 0.0).started);
    // All three handles are kept until the step, or their requests would be gone before the
    // selection runs.
    const auto cold = puppet->passive(Name("COLD"), 4, true, false, {});
    const auto hot = puppet->passive(Name("HOT"), 4, true, false, {});
    // Pushed last of all, yet with key 1 it loses to the two of key 4: the order of pushes decides
    // only between equal keys.
    const auto low = puppet->passive(Name("STAND"), 1, true, false, {});
    world.Take();
    PuppetWorld::Step(*puppet, 0.6);
    EXPECT_EQ(world.Take(), (lines_t{"play HOT c=nan random"}));
}

TEST(PuppetPassive, ARestartingSelectionStartsTheTopRequestAfresh) {
    PuppetWorld world;
    auto puppet = world.Make(kind_sprite);
    world.Take();
    // The argument says whether a request that is already current is to be started again.
    puppet->implement().select_passive(false);
    EXPECT_TRUE(world.Take().empty()) << "the current request plays on";
    puppet->implement().select_passive(true);
    EXPECT_EQ(world.Take(), (lines_t{"play STAND c=nan random"}));
    // An equivalent request counts as the current one.
    const auto again = puppet->passive(Name("STAND"), implement_t::kStandKey, true, true, {});
    // The push forced a new request, but one equivalent to the playing STAND, so the selection has
    // nothing to start.
    EXPECT_TRUE(world.Take().empty());
}

TEST(PuppetPassive, ARequestWithoutLoopPlaysOnceAndStaysCurrent) {
    PuppetWorld world;
    world.Define(json::parse(R"({"s": {"p": {"SIGH": [[1, 0.5]]}}})"));
    auto puppet = world.Make(kind_sprite);
    const auto sigh = puppet->passive(Name("SIGH"), 2, false, false, {});
    // The only part of SIGH is a timed one without an animation, and starting such a part stops
    // the holder. Making the puppet logged the defaults before it, hence back().
    EXPECT_EQ(world.Take().back(), "stop");
    PuppetWorld::Step(*puppet, 0.6);
    EXPECT_EQ(world.Take(), (lines_t{"stop"})) << "the end stops the holder";
    // At the end the player goes but the request stays, and while its handle lives STAND does not
    // come back.
    EXPECT_EQ(puppet->implement().player, nullptr);
    EXPECT_EQ(Current(*puppet), "SIGH");
    PuppetWorld::Step(*puppet, 0.6);
    EXPECT_TRUE(world.Take().empty()) << "and the puppet stays still";
}

TEST(PuppetPassive, ALoopingRequestRestartsAtItsEnd) {
    PuppetWorld world;
    world.Define(json::parse(R"({"s": {"p": {"PANT": [[9, 0.5, "pant"]]}}})"));
    world.lengths["PANT"] = 0.5;
    auto puppet = world.Make(kind_sprite);
    const auto pant = puppet->passive(Name("PANT"), 2, true, false, {});
    // The part has flags 9: 8 names an animation and 1 gives its time, here 0.5 s. The name comes
    // out in upper case though the definition has it in lower case.
    EXPECT_EQ(world.Take().back(), "play PANT c=nan random");
    PuppetWorld::Step(*puppet, 0.6);
    EXPECT_EQ(world.Take(), (lines_t{"play PANT c=nan random"}));
}

TEST(PuppetPassive, APassiveThatEndsAsItStartsIsDroppedNotRestartedWithoutEnd) {
    PuppetWorld world;
    // The entry gives a pull but no parts, and it takes precedence over the holder's own STAND of
    // 1.0 s.
    world.Define(json::parse(R"({"s": {"p": {"STAND": {".P": 0.5}}}})"));
    auto puppet = world.Make(kind_sprite);
    // STAND has an empty timeline: it cannot start, and BASIC plays.
    EXPECT_EQ(world.Take(), (lines_t{"play BASIC c=nan random"}));
    // Unlike a STAND the holder lacks, this one makes no holder call at all; it is dropped from
    // the list and BASIC is selected.
    EXPECT_EQ(Selected(*puppet), "BASIC");
    EXPECT_EQ(puppet->implement().passives.size(), 1u);
}

TEST(PuppetPassive, TheRecordFormCopiesARequestWithItsExtra) {
    PuppetWorld world;
    world.lengths["GLOW"] = 1.0;
    auto from = world.Make(kind_sprite, u"a");
    auto to = world.Make(kind_sprite, u"b");
    const Extra extra(7);
    const auto glow =
        from->implement().push_passive(Name("GLOW"), &extra, 6, true, false, face_ex{3, true});
    // The cast is valid because the name was not empty. The reference lives only as long as glow
    // holds the request.
    const auto& request = *std::static_pointer_cast<passive_t>(glow);
    ASSERT_NE(request.extra, nullptr);
    EXPECT_EQ(static_cast<const Extra&>(*request.extra).value, 8);
    const auto copied = std::static_pointer_cast<passive_t>(to->implement().push_passive(request));
    EXPECT_NE(copied.get(), &request);
    EXPECT_EQ(copied->key, 6);
    EXPECT_TRUE(copied->random_start);
    // The push passed a single loop flag as true; the request carries it as both random_start and
    // restart.
    EXPECT_TRUE(copied->restart);
    EXPECT_EQ(copied->face.id, 3);
    EXPECT_TRUE(copied->face.flag);
    // The second push cloned the request's own extra, not the one on the stack.
    EXPECT_EQ(static_cast<const Extra&>(*copied->extra).value, 9);
    EXPECT_EQ(Current(*to), "GLOW");
    EXPECT_FALSE(equivalent(request, *copied)) << "requests with extras are never equivalent";
}

}  // namespace puppet_passive_test
