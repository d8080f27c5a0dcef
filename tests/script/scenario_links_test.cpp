// The scenario's links: declaring and opening them, pointing with the mouse
// and the arrow keys, choosing and cancelling, the pending count that holds
// the script, and the replay of the choice records.

#include <string>
#include <vector>

#include "base/log.h"
#include "gamedata/common/script_variables.h"
#include "script/link_fixture.h"
#include "script/scenario_page.h"
#include "script/state/link_port.h"

namespace {

using link_testing::LinkTest;

// The first call names a sprite that does not exist, so nothing is added. The second call is given
// four names, but the list ends at the empty one at index 2: "n" and "p" are kept as states 0 and
// 1, and "c" is never reached.
TEST_F(LinkTest, SetLinkAddsOnlyForAnExistingSpriteAndTakesStatesUpToTheFirstEmptyName) {
    const std::vector<std::string> states = {"n", "p", "", "c"};
    ScriptSetLink(u"nothing", 1, states);
    EXPECT_TRUE(ScenarioLinks().links.empty());

    CSprite* a = Sprite(u"A", 100, 100);
    // The three flags are set beforehand so that the checks at the end prove the call itself
    // clears them. Declaring a link therefore has to come before ScriptStartLink, which sets them.
    ScenarioLinks().link_mode = ScenarioLinks().cancellable = ScenarioLinks().cancel_lock = true;
    ScriptSetLink(u"A", 7, states);
    ASSERT_EQ(ScenarioLinks().links.size(), 1u);
    const LinkEntry& link = ScenarioLinks().links[0];
    EXPECT_EQ(link.name, u"A");
    EXPECT_EQ(link.code, 7);
    EXPECT_EQ(link.states, (std::map<std::int32_t, std::string>{{0, "n"}, {1, "p"}}));
    EXPECT_EQ(a->animation_name, "n");
    EXPECT_EQ(a->flags, kLinkPlayLoop);
    EXPECT_FALSE(ScenarioLinks().link_mode);
    EXPECT_FALSE(ScenarioLinks().cancellable);
    EXPECT_FALSE(ScenarioLinks().cancel_lock);
}

// The pointer goes where the start link will come to rest, not where it stands now. In these cases
// a kind 2 item holds an absolute target and a kind 3 item an offset, so from (300, 200) the
// offset (-100, 10) gives (200, 210).
TEST_F(LinkTest, StartLinkLeavesThePageAndWaitsWithTheCursorOnTheStartLink) {
    struct Case {
        const char* what;
        bool auto_move;
        std::vector<LayerItem> items;
        std::vector<POINT> moves;
    };
    std::vector<Case> cases;
    cases.push_back({"standing", true, {}, {POINT{300, 200}}});
    cases.push_back({"moving to", true, {LayerItem(2, 0, 1.0, 500.0f, 50.0f)}, {POINT{500, 50}}});
    cases.push_back({"moving by", true, {LayerItem(3, 0, 1.0, -100.0f, 10.0f)}, {POINT{200, 210}}});
    cases.push_back({"no auto move", false, {}, {}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so links, pointer moves and shapes of the case before have
        // to go first, or the exact comparisons below would count them too.
        ResetLinks();
        pointer_.moves.clear();
        shapes_.clear();
        Settings.CursorAutoMove = c.auto_move ? 1 : 0;
        ScenarioState& s = Scenario();
        s.Current().page_counter = 2;
        s.Modes().page_wait = true;
        // Both low bits are set, and only the bit of value 2 is checked afterwards; it has to be
        // gone once the choice starts.
        s.click_flags = 3;
        CSprite* start = Link(u"Start", 1, 300, 200);
        start->items = c.items;
        // The trigger count runs on through the loop, so each case compares against the count
        // taken just before its own call.
        const int triggers = fakes_.snapshot_triggers;
        ScriptStartLink(true, u"Start", u"Back");
        EXPECT_EQ(fakes_.snapshot_triggers, triggers + 1);
        EXPECT_FALSE(s.Modes().page_wait);
        EXPECT_EQ(s.Current().page_counter, -1);
        EXPECT_EQ(s.click_flags & 2u, 0u);
        EXPECT_EQ(ScenarioLinks().pending, 1);
        EXPECT_TRUE(LinkSelectionPending());
        EXPECT_EQ(shapes_, std::vector<std::int32_t>{1});
        ASSERT_EQ(pointer_.moves.size(), c.moves.size());
        for (std::size_t i = 0; i < c.moves.size(); ++i) {
            EXPECT_EQ(pointer_.moves[i].x, c.moves[i].x);
            EXPECT_EQ(pointer_.moves[i].y, c.moves[i].y);
        }
        const ScenarioLinkState& l = ScenarioLinks();
        EXPECT_TRUE(l.link_mode);
        EXPECT_TRUE(l.cancellable);
        EXPECT_TRUE(l.cancel_lock);
        EXPECT_EQ(l.cancel_name, u"Back");
        // Moving the pointer does not point at a link by itself. That takes a mouse message, and
        // none has been handled yet.
        EXPECT_EQ(l.pointed, -1);
    }
}

// Pointing at either link of a shared code animates both; the other code's
// link and leaving every link end it.
TEST_F(LinkTest, PointingStartsAndEndsThePointingAnimationsOfEveryLinkOfTheCode) {
    // A and B share code 5 and C has code 6. The value of pointed is the index in order of
    // declaration (0, 1, 2), not the code, so it can change while the code stays the same.
    CSprite* a = Link(u"A", 5, 100, 100);
    CSprite* b = Link(u"B", 5, 300, 100);
    CSprite* c = Link(u"C", 6, 500, 100);
    ScriptStartLink(false, u"", u"");
    // Starting the choice records a shape of its own, which is dropped here so that the next check
    // sees only the one caused by pointing.
    shapes_.clear();

    MoveTo(105, 95);
    EXPECT_EQ(ScenarioLinks().pointed, 0);
    EXPECT_EQ(shapes_, std::vector<std::int32_t>{2});
    for (CSprite* s : {a, b}) {
        EXPECT_EQ(s->animation_name, "s");
        EXPECT_EQ(s->flags & ISprite::kLooping, 0u);
    }
    EXPECT_EQ(c->animation_name, "n");
    // Playing "s" to its end fires the callback that goes on to the looping "p". B is deliberately
    // not played out, so it stays in "s" for the checks that follow.
    PlayOut(*a);
    EXPECT_EQ(a->animation_name, "p");
    EXPECT_EQ(a->flags, kLinkPlayLoop);

    // The other link of the code: nothing starts again.
    MoveTo(300, 100);
    EXPECT_EQ(ScenarioLinks().pointed, 1);
    // pointed has moved from 0 to 1, but the code is still 5. A keeps looping "p" and B stays in
    // "s"; a restart would have put A back to "s".
    EXPECT_EQ(a->animation_name, "p");
    EXPECT_EQ(b->animation_name, "s");

    // Another code: the old code ends, the new one starts.
    MoveTo(500, 110);
    EXPECT_EQ(ScenarioLinks().pointed, 2);
    // A was looping "p" and B was still in "s", yet both go to "e": the end animation does not
    // wait for the start animation to finish.
    EXPECT_EQ(a->animation_name, "e");
    EXPECT_EQ(b->animation_name, "e");
    EXPECT_EQ(c->animation_name, "s");
    PlayOut(*b);
    // When the end animation is over the link is back in its first state, looping, as it was after
    // ScriptSetLink.
    EXPECT_EQ(b->animation_name, "n");
    EXPECT_EQ(b->flags, kLinkPlayLoop);

    MoveTo(900, 600);
    EXPECT_EQ(ScenarioLinks().pointed, -1);
    EXPECT_EQ(c->animation_name, "e");
}

TEST_F(LinkTest, TheNearestSpriteWinsAndALayerStandsForAGoneSprite) {
    CSprite* a = Link(u"A", 1, 100, 100);
    CSprite* b = Link(u"B", 2, 130, 100);
    static_cast<void>(a);
    // B's hit area is set by hand so that it overlaps A's between the two positions. Distance then
    // decides: at x = 112 A is 12 away and B 18, at x = 118 it is the other way round.
    Bounds(*b, 130, 100, 40);
    ScriptStartLink(false, u"", u"");
    MoveTo(112, 100);  // inside both, nearer A's position
    EXPECT_EQ(ScenarioLinks().pointed, 0);
    MoveTo(118, 100);
    EXPECT_EQ(ScenarioLinks().pointed, 1);

    // Without its sprite, A's layer of the same name is tested by its pivot
    // rectangle (position - pivot to position + pivot).
    RemoveLayers(u"A");
    // The link entry outlives its sprite, so index 0 still stands for A and is now looked up as a
    // layer by name.
    ASSERT_EQ(CreateColorLayer(u"A", 0xFFFFFFFFu, 10, 40, 20), S_OK);
    CLayer* layer = FindLayer(u"A");
    ASSERT_NE(layer, nullptr);
    layer->position[0] = 600;
    layer->position[1] = 300;
    layer->pivot[0] = 20;
    layer->pivot[1] = 10;
    EXPECT_FLOAT_EQ(layer->highlight[0], 0.5f);
    // With position (600, 300) and pivot (20, 10) the rectangle runs from 580 to 620 and from 290
    // to 310, so (581, 292) is just inside its top left corner. A layer has no pointing animation
    // here; its highlight rises from 0.5 to 3.0 instead and falls back when the pointer leaves.
    MoveTo(581, 292);
    EXPECT_EQ(ScenarioLinks().pointed, 0);
    EXPECT_FLOAT_EQ(layer->highlight[0], 3.0f);
    EXPECT_FLOAT_EQ(layer->highlight[1], 3.0f);
    MoveTo(620, 300);  // the right edge is outside
    EXPECT_EQ(ScenarioLinks().pointed, -1);
    EXPECT_FLOAT_EQ(layer->highlight[0], 0.5f);
}

// The hit area is the rectangle the sprite's last draw covered: its one
// 16 x 16 part centred on the position.
TEST_F(LinkTest, ASpritesHitAreaIsWhatItsLastDrawCovered) {
    CSprite* sprite = CreateSpriteLayer(u"A", u"btn");
    ASSERT_NE(sprite, nullptr);
    sprite->position.x = 200;
    sprite->position.y = 200;
    const std::vector<std::string> states = {"n"};
    ScriptSetLink(u"A", 1, states);
    ScriptStartLink(false, u"", u"");
    MoveTo(200, 200);
    // Until its first draw the sprite has no covered rectangle, so even its own position misses.
    EXPECT_EQ(ScenarioLinks().pointed, -1) << "not drawn yet";
    sprite->Draw(true);
    RECT drawn{};
    sprite->GetBounds(&drawn);
    // A 16 x 16 part centred on 200 reaches 8 to each side, from 192 to 208. The left and top
    // edges belong to the area, the right and bottom ones do not.
    EXPECT_EQ(drawn.left, 192);
    EXPECT_EQ(drawn.top, 192);
    EXPECT_EQ(drawn.right, 208);
    EXPECT_EQ(drawn.bottom, 208);
    // One pixel inside the left and the bottom edge. The next move goes to x = 208, the right edge
    // itself, and no longer hits.
    MoveTo(193, 207);
    EXPECT_EQ(ScenarioLinks().pointed, 0);
    MoveTo(208, 200);
    EXPECT_EQ(ScenarioLinks().pointed, -1);
}

TEST_F(LinkTest, ThePointedLinksCaptionHidesAndEveryOtherCaptionShowsThenFades) {
    Link(u"A", 1, 100, 100);
    Link(u"B", 2, 300, 100);
    // A caption is found by its link's name with an underscore in front, and case does not matter:
    // "_a" belongs to link "A". The cancel link's name, in contrast, is compared with case.
    CSprite* cap_a = Sprite(u"_a", 100, 150);
    CSprite* cap_b = Sprite(u"_B", 300, 150);
    Bounds(*cap_a, -100, -100, 1);
    Bounds(*cap_b, -100, -100, 1);
    ScriptStartLink(false, u"", u"");
    MoveTo(100, 100);
    // The top byte of the colour is the alpha: 0 hides the caption and 0xFF shows it in full.
    EXPECT_EQ(cap_a->color >> 24, 0u);
    EXPECT_EQ(cap_b->color >> 24, 0xFFu);
    // The items run one after the other: the first holds the caption for 2.0, the second takes it
    // to 0.0 within 1.0. The pointed link's caption gets no items, since it is hidden at once.
    ASSERT_EQ(cap_b->items.size(), 2u);
    EXPECT_EQ(cap_b->items[0].kind, 7);
    EXPECT_DOUBLE_EQ(cap_b->items[0].duration, 2.0);
    EXPECT_EQ(cap_b->items[1].kind, 4);
    EXPECT_DOUBLE_EQ(cap_b->items[1].duration, 1.0);
    EXPECT_FLOAT_EQ(cap_b->items[1].a, 0.0f);
    EXPECT_TRUE(cap_a->items.empty());
}

TEST_F(LinkTest, ChoosingSetsCodeRecordAndSoundAndWaitsForTheChosenAnimations) {
    CSprite* a = Link(u"A", 5, 100, 100);
    CSprite* b = Link(u"B", 5, 300, 100);
    CSprite* c = Link(u"C", 6, 500, 100);
    ScriptStartLink(true, u"", u"");
    // B is the pointed link, but A has the same code, so the choice below has to animate both.
    MoveTo(300, 100);
    shapes_.clear();
    HandleLinkMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
    EXPECT_EQ(GetScriptVar("Code"), 5);
    EXPECT_EQ(Records(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 5}}));
    EXPECT_EQ(sounds_, std::vector<std::u16string>{u"se001"});
    EXPECT_EQ(shapes_, std::vector<std::int32_t>{0});
    // The links are gone as soon as the choice is made, while the chosen sprites still play. From
    // here on only the pending count and the sprites' callbacks tie them to the choice.
    EXPECT_TRUE(ScenarioLinks().links.empty());
    EXPECT_FALSE(ScenarioLinks().link_mode);
    EXPECT_FALSE(ScenarioLinks().cancellable);
    EXPECT_EQ(a->animation_name, "c");
    EXPECT_EQ(b->animation_name, "c");
    // C has another code and was never pointed at, so it keeps its first state and adds nothing to
    // the count.
    EXPECT_EQ(c->animation_name, "n");
    // One for each chosen animation; the choice's own count is gone.
    EXPECT_EQ(ScenarioLinks().pending, 2);
    PlayOut(*a);
    EXPECT_EQ(ScenarioLinks().pending, 1);
    EXPECT_TRUE(LinkSelectionPending());
    PlayOut(*b);
    EXPECT_EQ(ScenarioLinks().pending, 0);
    EXPECT_FALSE(LinkSelectionPending());
    // A later run of the sprite does not count down again.
    a->SetAnimation("c", kLinkPlayOnce, 0.0);
    PlayOut(*a);
    EXPECT_EQ(ScenarioLinks().pending, 0);
}

// A chosen sprite that goes before its animation ends gives its count back;
// the count never falls below 0.
TEST_F(LinkTest, ARemovedChosenSpriteNoLongerHoldsTheScenario) {
    // Two links of one code, so that one choice puts two chosen animations into the count and each
    // can then be lost in a different way: A by removal, B by replacement.
    Link(u"A", 5, 100, 100);
    Link(u"B", 5, 300, 100);
    ScriptStartLink(false, u"", u"");
    MoveTo(100, 100);
    KeyDown(VK_RETURN);
    EXPECT_EQ(ScenarioLinks().pending, 2);
    RemoveLayers(u"A");
    EXPECT_TRUE(LinkSelectionPending());
    EXPECT_EQ(ScenarioLinks().pending, 1);
    // B is replaced by a new sprite of the same name: the old one has gone.
    Sprite(u"B", 300, 100);
    EXPECT_FALSE(LinkSelectionPending());
    EXPECT_EQ(ScenarioLinks().pending, 0);
    // Asking again after the count has reached 0 must not take it further down. A negative count
    // would swallow the one that the next choice adds.
    EXPECT_FALSE(LinkSelectionPending());
    EXPECT_EQ(ScenarioLinks().pending, 0);
}

// The name at index 2 is the one played on choosing, here "z". As it ends at once, its count is
// given back before KeyDown returns; otherwise the script would be held by an animation that never
// reports its end.
TEST_F(LinkTest, AChosenAnimationWithoutFramesEndsAtOnceAndLeavesNothingPending) {
    CSprite* a = Sprite(u"A", 100, 100);
    const std::vector<std::string> states = {"n", "p", "z"};
    ScriptSetLink(u"A", 3, states);
    ScriptStartLink(false, u"", u"");
    MoveTo(100, 100);
    KeyDown(VK_RETURN);
    EXPECT_EQ(a->animation_name, "z");
    EXPECT_EQ(ScenarioLinks().pending, 0);
    EXPECT_FALSE(LinkSelectionPending());
}

// A right click needs only a cancellable choice, while ESC and SPACE also need the cancel lock
// released. An auto-repeated key never cancels, so a key still held from before the choice cannot
// end it.
TEST_F(LinkTest, CancelInputsFollowTheCancellableFlagAndTheCancelLock) {
    struct Case {
        const char* what;
        bool cancellable;
        bool release_lock;
        std::uint32_t message;
        std::uint32_t key;
        bool repeat;
        bool cancels;
    };
    const Case cases[] = {
        {"right click, not cancellable", false, true, WM_RBUTTONDOWN, 0, false, false},
        {"ESC, not cancellable", false, true, WM_KEYDOWN, VK_ESCAPE, false, false},
        {"SPACE, not cancellable", false, true, WM_KEYDOWN, VK_SPACE, false, false},
        {"right click", true, false, WM_RBUTTONDOWN, 0, false, true},
        {"ESC under the lock", true, false, WM_KEYDOWN, VK_ESCAPE, false, false},
        {"ESC", true, true, WM_KEYDOWN, VK_ESCAPE, false, true},
        {"SPACE", true, true, WM_KEYDOWN, VK_SPACE, false, true},
        {"ESC repeated", true, true, WM_KEYDOWN, VK_ESCAPE, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetLinks();
        // 99 is neither a link's code nor the -1 of a cancel, so finding it afterwards proves that
        // the input left the variable alone.
        SetScriptVar("Code", 99);
        Link(u"A", 5, 100, 100);
        ScriptStartLink(c.cancellable, u"", u"");
        MoveTo(100, 100);
        // ScriptStartLink has just set the lock, so it can be released only after that call.
        if (c.release_lock)
            ScenarioLinks().cancel_lock = false;
        // Bit 30 of a key message's lParam says that the key was already down: 0x40000001 is an
        // auto-repeat, 1 a fresh press.
        HandleLinkMessage(c.message, c.key, c.repeat ? 0x40000001 : 1);
        if (c.cancels) {
            EXPECT_EQ(GetScriptVar("Code"), -1);
            EXPECT_EQ(sounds_, std::vector<std::u16string>{u"se002"});
            EXPECT_EQ(Records(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{-1, -1}}));
            EXPECT_EQ(ScenarioLinks().pending, 0);
            EXPECT_FALSE(ScenarioLinks().link_mode);
            EXPECT_TRUE(ScenarioLinks().links.empty());
            // The pointed link ended its pointing.
            EXPECT_EQ(FindSprite(u"A")->animation_name, "e");
        } else {
            EXPECT_EQ(GetScriptVar("Code"), 99);
            EXPECT_TRUE(sounds_.empty());
            EXPECT_TRUE(Records().empty());
            // A refused input leaves the choice open, with the one count that ScriptStartLink
            // added still holding the script.
            EXPECT_EQ(ScenarioLinks().pending, 1);
            EXPECT_TRUE(ScenarioLinks().link_mode);
        }
    }
}

// The mouse never moves in this test, so the named link is chosen without being pointed at. An
// unmatched name is no error: the input is then a plain cancel with code -1 and its own sound.
TEST_F(LinkTest, ACancelLinkNameChoosesThatLinkExactlyAsAClickWould) {
    struct Case {
        const char16_t* cancel_name;
        std::int32_t code;
        std::vector<std::u16string> sounds;
        std::vector<std::pair<std::int32_t, std::int32_t>> records;
    };
    const Case cases[] = {
        {u"Back", 8, {u"se001"}, {{1, 8}}},
        {u"back", -1, {u"se002"}, {{-1, -1}}},  // names compare with case
        {u"Bac", -1, {u"se002"}, {{-1, -1}}},
    };
    for (const Case& c : cases) {
        ResetLinks();
        Link(u"Go", 7, 100, 100);
        CSprite* back = Link(u"Back", 8, 300, 100);
        ScriptStartLink(true, u"", c.cancel_name);
        ScenarioLinks().cancel_lock = false;
        KeyDown(VK_ESCAPE);
        EXPECT_EQ(GetScriptVar("Code"), c.code);
        EXPECT_EQ(sounds_, c.sounds);
        EXPECT_EQ(Records(), c.records);
        EXPECT_EQ(back->animation_name, c.code == 8 ? "c" : "n");
        // Choosing Back leaves its chosen animation still to play, hence 1. A plain cancel plays
        // none and leaves 0.
        EXPECT_EQ(ScenarioLinks().pending, c.code == 8 ? 1 : 0);
    }
}

TEST_F(LinkTest, ReturnChoosesUnlessAutoRepeatedOrInputIsDisabled) {
    Link(u"A", 4, 100, 100);
    ScriptStartLink(false, u"", u"");
    MoveTo(100, 100);
    SetScriptVar("Code", 0);
    // The link is pointed at and nothing else stands in the way, so only the auto-repeat can be
    // the reason that this press is ignored.
    KeyDown(VK_RETURN, true);
    EXPECT_EQ(GetScriptVar("Code"), 0);
    // The flag stops the key and the mouse button alike, and it only blocks: once cleared, the
    // same choice can still be made.
    SetSystemFlag(kFlagDisableInput, true);
    KeyDown(VK_RETURN);
    HandleLinkMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
    EXPECT_EQ(GetScriptVar("Code"), 0);
    SetSystemFlag(kFlagDisableInput, false);
    // The pad's fresh press (lParam 0x4001) is no repeat.
    HandleLinkMessage(WM_KEYDOWN, VK_RETURN, 0x4001);
    EXPECT_EQ(GetScriptVar("Code"), 4);
}

TEST_F(LinkTest, NothingIsChosenWhileTheHistoryWindowIsShownOrNothingIsPointed) {
    Link(u"A", 4, 100, 100);
    ScriptStartLink(true, u"", u"");
    SetScriptVar("Code", 0);
    // Nothing is pointed at yet, so there is no link to choose, and RETURN does not fall back to
    // the nearest one as an arrow key does.
    KeyDown(VK_RETURN);
    EXPECT_EQ(GetScriptVar("Code"), 0);
    MoveTo(100, 100);
    fakes_.backlog_shown = true;
    KeyDown(VK_RETURN);
    // The choice is cancellable and a right click ignores the cancel lock, so only the shown
    // history window keeps it from cancelling.
    HandleLinkMessage(WM_RBUTTONDOWN, 0, 0);
    EXPECT_EQ(GetScriptVar("Code"), 0);
    EXPECT_TRUE(ScenarioLinks().link_mode);
}

// In the cost, r is the distance and c the cosine of the angle to the key's direction. For (100,
// 100) and RIGHT, r^2 is 20000 and c^2 is 0.5, so the cost is 0.51 * 20000 = 10200. With 1.01 in
// place of 1 a link straight on still costs 0.01 r^2, so the nearer of two such links wins.
TEST_F(LinkTest, TheMoveCostFavoursLinksAlongTheKeysDirection) {
    struct Case {
        double dx, dy;  // from the start point
        double ux, uy;  // the key's direction
        double cost;    // (1.01 - c^2) r^2; -1: not that way
    };
    const Case cases[] = {
        {100, 0, 1, 0, 100.0},      // straight on
        {100, 100, 1, 0, 10200.0},  // 45 degrees: c^2 = 0.5
        {30, 40, 0, 1, 925.0},      // DOWN, c = 0.8
        {0, -50, 0, -1, 25.0},      // UP
        {-10, 1, -1, 0, 2.01},      // LEFT, nearly straight: c^2 = 100 / 101
        {100, 0, -1, 0, -1.0},      // behind
        {0, 100, 1, 0, -1.0},       // square to the key
        {0, 0, 0, 1, -1.0},         // on the start point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.dx << ", " << c.dy << " key " << c.ux << ", " << c.uy);
        // Only the sign counts for a link that does not lie that way, so a caller has to drop
        // negative costs before looking for the smallest.
        if (c.cost < 0)
            EXPECT_LT(LinkMoveCost(c.dx, c.dy, c.ux, c.uy), 0.0);
        else
            EXPECT_NEAR(LinkMoveCost(c.dx, c.dy, c.ux, c.uy), c.cost, 1e-9);
    }
    // A far link straight on beats a near one off the line.
    EXPECT_LT(LinkMoveCost(300, 0, 1, 0), LinkMoveCost(100, 100, 1, 0));
}

TEST_F(LinkTest, ArrowKeysMoveThePointerOntoTheBestLinkThatWay) {
    Link(u"Left", 1, 100, 300);
    Link(u"Right", 2, 700, 300);
    Link(u"Diagonal", 3, 500, 500);
    ScriptStartLink(false, u"", u"");
    pointer_.where = POINT{400, 300};
    pointer_.moves.clear();
    shapes_.clear();
    // RIGHT from the pointer: straight on at 300 beats the diagonal.
    KeyDown(VK_RIGHT);
    ASSERT_EQ(pointer_.moves.size(), 1u);
    EXPECT_EQ(pointer_.moves[0].x, 700);
    EXPECT_EQ(pointer_.moves[0].y, 300);
    EXPECT_EQ(shapes_, std::vector<std::int32_t>{2});
    // The pointing follows the move's mouse message.
    HandleLinkMessage(WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(ScenarioLinks().pointed, 1);
    // From the pointed sprite's centre: DOWN finds the diagonal one.
    KeyDown(VK_DOWN);
    EXPECT_EQ(pointer_.where.x, 500);
    EXPECT_EQ(pointer_.where.y, 500);
    HandleLinkMessage(WM_MOUSEMOVE, 0, 0);
    // Nothing lies further down and a link is pointed: nothing happens.
    pointer_.moves.clear();
    KeyDown(VK_DOWN);
    EXPECT_TRUE(pointer_.moves.empty());
}

// The nearest link is taken only while nothing is pointed at, which gives the first key press a
// place to start from. Near is (-100, -50) away and Far (-600, -350), so Near wins although it
// lies against the key.
TEST_F(LinkTest, AnArrowTowardsAnEmptySideWithNothingPointedTakesTheNearestLink) {
    Link(u"Far", 1, 100, 100);
    Link(u"Near", 2, 600, 400);
    ScriptStartLink(false, u"", u"");
    pointer_.where = POINT{700, 450};  // no link below or to the right
    pointer_.moves.clear();
    KeyDown(VK_RIGHT);
    ASSERT_EQ(pointer_.moves.size(), 1u);
    EXPECT_EQ(pointer_.moves[0].x, 600);
    EXPECT_EQ(pointer_.moves[0].y, 400);
}

TEST_F(LinkTest, ReplayTakesTheRecordsInOrderWithoutWaiting) {
    // Two records for three choices: the third finds none left, which sets the code to -1, clears
    // the links and counts as an error.
    ScenarioChoices().records = {{1, 8}, {-1, -1}};
    replay_.replaying = true;
    struct Step {
        bool cancellable;
        std::int32_t code;
        bool links_kept;
    };
    // The second record is a cancel of a cancellable choice: the links stay.
    const Step steps[] = {{true, 8, false}, {true, -1, true}, {false, -1, false}};
    for (const Step& step : steps) {
        Link(u"A", 1, 100, 100);
        ScriptStartLink(step.cancellable, u"A", u"");
        // The code comes from the record and not from the link: the first step gives 8 although
        // its only link has code 1.
        EXPECT_EQ(GetScriptVar("Code"), step.code);
        EXPECT_EQ(ScenarioLinks().links.empty(), !step.links_kept);
        EXPECT_EQ(ScenarioLinks().pending, 0);
        EXPECT_FALSE(ScenarioLinks().link_mode);
        EXPECT_TRUE(pointer_.moves.empty());
        // The second step keeps its link, so it is removed here and the next step starts with just
        // its own.
        ClearLinks();
    }
    // The position moves on even when no record is left, so it can pass the number of records and
    // has to be checked before it is used as an index.
    EXPECT_EQ(ScenarioChoices().replay_position, 3u);
    EXPECT_EQ(ScenarioChoices().records.size(), 2u);
    bool logged = false;
    for (const std::string& line : Lines())
        logged |= line.find("Script Loading Error. startlink") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(LinkTest, ClearingTheLinksTakesOnlyThePointingCallbacks) {
    CSprite* a = Link(u"A", 1, 100, 100);
    CSprite* b = Link(u"B", 2, 300, 100);
    ScriptStartLink(false, u"", u"");
    MoveTo(100, 100);
    ASSERT_NE(a->end_callback, nullptr);
    // Stands for a callback that some other code has put on the sprite. Clearing must recognise
    // its own callbacks and leave this one in place.
    ISprite::EndCallback own = [](ISprite*, double, void*) -> std::int32_t { return 1; };
    b->end_callback = own;
    ClearScenarioDisplay(false);
    EXPECT_TRUE(ScenarioLinks().links.empty());
    EXPECT_EQ(a->end_callback, nullptr);
    EXPECT_EQ(b->end_callback, own);
    // A pointing run that ends afterwards starts nothing.
    PlayOut(*a);
    // With the callback gone, "s" stays the last animation. Had it been left, the end of the run
    // would have gone on to "p" for a link that no longer exists.
    EXPECT_EQ(a->animation_name, "s");
}

TEST_F(LinkTest, ThePortAnswersFromTheLinks) {
    InstallScenarioLinks();
    EXPECT_FALSE(Links().LinksExist());
    EXPECT_FALSE(Links().LinkSelectionPending());
    Link(u"A", 1, 100, 100);
    ScriptStartLink(true, u"", u"");
    EXPECT_TRUE(Links().LinksExist());
    EXPECT_TRUE(Links().LinkSelectionPending());
    EXPECT_TRUE(ScenarioLinks().cancel_lock);
    Links().ReleaseLinkCancelLock();
    EXPECT_FALSE(ScenarioLinks().cancel_lock);
    // The ESC key cancels only because the lock was released just before. The handler returns 0
    // for a message it used and 1 for one it left alone, as the letter key below shows.
    EXPECT_EQ(Links().HandleLinkMessage(WM_KEYDOWN, VK_ESCAPE, 1), 0);
    EXPECT_FALSE(Links().LinkSelectionPending());
    EXPECT_EQ(Links().HandleLinkMessage(WM_KEYDOWN, 'A', 1), 1);
}

}  // namespace
