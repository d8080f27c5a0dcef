// Model animation: stepping, switching with a cross-fade, names and periods,
// event tables compiled into keys, the end key and its hold, and copies.

#include "device/model/d3d_object.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "device/model_fixture.h"

namespace {

using model_testing::FixtureWith;
using model_testing::ModelTest;

// Checks model animation by recording the keys a model hands to its event callback. Record turns
// each callback into a Key and appends it to the one list behind Keys(), which the fixture empties
// before each test. A test loads the two-bone bar, at times with edited text, picks a set with
// SetAnimation, steps time with AdvanceAnimation, then compares the list and the controller's
// track descriptions with worked times. The callback has to be in place before time advances,
// which LoadWalker sees to.
struct Key {
    std::string animation;
    bool end = false;
    std::uint32_t kind = 0;
    std::uint32_t value = 0;
    double time = 0.0;  // the controller's time when it arrived
    void* data = nullptr;
};

// One list for the whole program, since the callback gets no pointer to the fixture. What a test
// leaves here stays until the next SetUp.
std::vector<Key>& Keys() {
    static std::vector<Key> keys;
    return keys;
}

// A null `data` marks the end key; otherwise it points at the key in the model's event table, and
// kind and value are copied out at once. The pointer is kept only to compare addresses, as it goes
// stale with the model. The time is that of the step which delivered the key, not the key's own
// time.
void Record(D3DObject* object, const char* animation, void* data, std::uint32_t) {
    Key k;
    k.animation = animation;
    k.end = data == nullptr;
    if (data) {
        const auto* key = static_cast<const D3DObjectEventKey*>(data);
        k.kind = key->kind;
        k.value = key->value;
    }
    k.time = object->controller->GetTime();
    k.data = data;
    Keys().push_back(k);
}

std::size_t EndKeys() {
    std::size_t n = 0;
    for (const Key& k : Keys())
        n += k.end ? 1 : 0;
    return n;
}

D3DXTRACK_DESC Track(D3DObject* object, std::uint32_t track) {
    D3DXTRACK_DESC d{};
    object->controller->GetTrackDesc(track, &d);
    return d;
}

class ModelAnimation : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        Keys().clear();
    }

    // EXPECT is used because a fatal assertion cannot stand in a function that returns a value. A
    // failed load therefore comes back as null, and the caller must assert on it before use and
    // release the model at the end.
    D3DObject* LoadWalker(const std::string& text) {
        D3DObject* object = nullptr;
        EXPECT_EQ(LoadText("mesh/walker.x", text, &object), S_OK);
        if (object)
            object->event_callback = &Record;
        return object;
    }
};

TEST_F(ModelAnimation, FindsSetsByNameWithoutRegardToCase) {
    D3DObject* object = Load(u"mesh\\two_bone_bar.x");
    ASSERT_TRUE(object);
    const std::int32_t walk = object->FindAnimation("WaLk");
    const std::int32_t idle = object->FindAnimation("idle");
    EXPECT_GE(walk, 0);
    EXPECT_GE(idle, 0);
    EXPECT_NE(walk, idle);
    EXPECT_EQ(object->FindAnimation("run"), -1);
    // Index -1 asks for the current set: 0.0 while none is chosen, idle's 0.5 after the switch
    // below. An index past the last set, such as 9, gives -1.0.
    EXPECT_DOUBLE_EQ(object->GetAnimationPeriod(walk), 1.0);
    EXPECT_DOUBLE_EQ(object->GetAnimationPeriod(idle), 0.5);
    EXPECT_DOUBLE_EQ(object->GetAnimationPeriod(-1), 0.0);
    EXPECT_DOUBLE_EQ(object->GetAnimationPeriod(9), -1.0);
    ASSERT_EQ(object->SetAnimation(idle, 0.0), S_OK);
    EXPECT_DOUBLE_EQ(object->GetAnimationPeriod(-1), 0.5);
    object->Release();
}

TEST_F(ModelAnimation, TheFirstSwitchDoesNotBlend) {
    D3DObject* object = Load(u"mesh\\two_bone_bar.x");
    ASSERT_TRUE(object);
    // No set plays yet, so there is nothing to fade from: the 0.5 s blend is dropped, track 1 has
    // full weight at once and the controller has no event queued.
    ASSERT_EQ(object->SetAnimation(object->FindAnimation("walk"), 0.5), S_OK);
    EXPECT_EQ(object->current_track, 1u);
    EXPECT_EQ(object->controller->GetNumPendingEvents(), 0u);
    EXPECT_TRUE(Track(object, 1).Enable);
    EXPECT_EQ(Track(object, 1).Weight, 1.0f);
    EXPECT_FALSE(Track(object, 0).Enable);
    EXPECT_EQ(Track(object, 0).Weight, 0.0f);
    EXPECT_EQ(object->track_events[0], 0u);
    EXPECT_EQ(object->track_events[1], 1u);
    EXPECT_NE(object->flags & D3DObject::kAdvanceAlways, 0u);
    object->Release();
}

TEST_F(ModelAnimation, ABlendIsCutToTheNewSetsPeriod) {
    D3DObject* object = Load(u"mesh\\two_bone_bar.x");
    ASSERT_TRUE(object);
    ASSERT_EQ(object->SetAnimation(object->FindAnimation("walk"), 0.0), S_OK);
    object->AdvanceAnimation(0.2);
    // Ten seconds are asked for, but idle lasts only 0.5 s, so the fade does too: half the weight
    // has moved after 0.25 s, and at 0.51 s the old track is off.
    ASSERT_EQ(object->SetAnimation(object->FindAnimation("idle"), 10.0), S_OK);
    EXPECT_EQ(object->current_track, 0u);
    EXPECT_DOUBLE_EQ(object->elapsed, 0.0);
    EXPECT_EQ(object->controller->GetNumPendingEvents(), 3u);
    // The old pose freezes while it fades.
    EXPECT_EQ(Track(object, 1).Speed, 0.0f);
    object->AdvanceAnimation(0.25);
    EXPECT_NEAR(Track(object, 1).Weight, 0.5f, 1e-4f);
    EXPECT_NEAR(Track(object, 0).Weight, 0.5f, 1e-4f);
    EXPECT_TRUE(Track(object, 1).Enable);
    object->AdvanceAnimation(0.26);
    EXPECT_FALSE(Track(object, 1).Enable);
    EXPECT_EQ(Track(object, 0).Weight, 1.0f);
    EXPECT_EQ(object->controller->GetNumPendingEvents(), 0u);
    object->Release();
}

TEST_F(ModelAnimation, AFailedSwitchIsLoggedAndChangesNothing) {
    D3DObject* object = Load(u"mesh\\two_bone_bar.x");
    ASSERT_TRUE(object);
    // The bar has two sets, so 7 is out of range. The log line joins the model's name, the index
    // asked for and a placeholder for the set's name.
    EXPECT_EQ(object->SetAnimation(7, 0.0), D3DERR_INVALIDCALL);
    EXPECT_EQ(object->current_index, -1);
    EXPECT_EQ(object->current_track, 0u);
    const auto lines = Log();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(),
              "D3DObject::SetAnimation: D3DERR_INVALIDCALL \"two_bone_bar.x:7:(no anime)\"");
    object->Release();
}

TEST_F(ModelAnimation, ALoopingSetsEndKeyArrivesEveryPass) {
    D3DObject* object = LoadWalker(x_fixtures::ReadFixture("two_bone_bar.x"));
    ASSERT_TRUE(object);
    ASSERT_EQ(object->SetAnimation(object->FindAnimation("walk"), 0.0), S_OK);
    // Three passes of a one-second set bring three keys each, nine in all. At 4800 ticks a second,
    // 1200 ticks are 0.25 s and 2400 are 0.5 s.
    object->AdvanceAnimation(3.0);
    EXPECT_EQ(EndKeys(), 3u);
    // Each pass: the event of kind 1 at 1200 ticks, the sound at 2400 (no
    // sound device: the owner hears of it), then the end key.
    ASSERT_EQ(Keys().size(), 9u);
    EXPECT_EQ(Keys()[0].kind, 1u);
    EXPECT_EQ(Keys()[0].value, 7u);
    EXPECT_EQ(Keys()[0].animation, "walk");
    EXPECT_EQ(Keys()[1].kind, 0u);
    EXPECT_EQ(Keys()[1].value, 3u);
    EXPECT_TRUE(Keys()[2].end);
    // The end key lies 1/30 s before the end of the period. The tolerance is one step, because a
    // key is reported when the step that passes it ends.
    EXPECT_NEAR(Keys()[2].time, 29.0 / 30.0, 1.0 / 30.0);
    EXPECT_TRUE(Track(object, object->current_track).Enable);
    object->Release();
}

TEST_F(ModelAnimation, APlayOnceSetStopsAtItsEndKeyOnce) {
    // The number after the set's name is its playback mode: 0 loops, 1 plays once.
    D3DObject* object = LoadWalker(FixtureWith("\"walk\";\n 0;", "\"walk\";\n 1;"));
    ASSERT_TRUE(object);
    ASSERT_EQ(object->SetAnimation(object->FindAnimation("walk"), 0.0), S_OK);
    // The end key lies at 1 - 1/30 = 0.9667 s, so 0.95 s falls short of it and 0.97 s passes it.
    // Its arrival disables the track and clears the track's entry in track_events, so three more
    // seconds bring nothing.
    object->AdvanceAnimation(0.95);
    EXPECT_EQ(EndKeys(), 0u);
    object->AdvanceAnimation(0.02);  // past 1 - 1/30
    EXPECT_EQ(EndKeys(), 1u);
    EXPECT_FALSE(Track(object, object->current_track).Enable);
    EXPECT_EQ(object->track_events[object->current_track], 0u);
    object->AdvanceAnimation(3.0);
    EXPECT_EQ(EndKeys(), 1u);
    object->Release();
}

TEST_F(ModelAnimation, TheEndModeHoldsSetsWithoutEventTables) {
    // Renaming the data object leaves the model without an event table. The new name needs a
    // template of the same layout, inserted below ahead of the data, or the reader would not know
    // the object.
    const std::string without =
        FixtureWith("AnimationEvents {\n \"walk\";", "Unused {\n \"walk\";");
    std::string text = without;
    text.insert(text.find("Placement {\n 1.0"),
                "template Unused {\n <11111111-2222-3333-4444-555555555555>\n STRING a;\n"
                " DWORD p;\n DWORD n;\n array AnimationEvent e[n];\n}\n");
    D3DObject* object = LoadWalker(text);
    ASSERT_TRUE(object);
    ASSERT_TRUE(object->event_tables.empty());
    ASSERT_EQ(object->SetAnimation(object->FindAnimation("walk"), 0.0), S_OK);
    object->AdvanceAnimation(2.0);
    EXPECT_EQ(EndKeys(), 2u);
    Keys().clear();
    // Without a table the end-mode bits of the flags decide. While they are 0 the set loops, two
    // end keys in two seconds; with 1 there, set before the switch, it plays once.
    object->flags |= 1u << D3DObject::kEndModeShift;
    ASSERT_EQ(object->SetAnimation(object->FindAnimation("walk"), 0.0), S_OK);
    object->AdvanceAnimation(2.0);
    EXPECT_EQ(EndKeys(), 1u);
    EXPECT_FALSE(Track(object, object->current_track).Enable);
    object->Release();
}

TEST_F(ModelAnimation, AdvancingStepsAThirtiethAtATime) {
    // Keys at 1/60 s and at 1/24 s: the first arrives after the first
    // 1/30 s step, the second after the remaining 1/60 s.
    D3DObject* object =
        LoadWalker(FixtureWith(" 1200; 1; 7;,\n 2400; 0; 3;;", " 80; 1; 1;,\n 200; 1; 2;;"));
    ASSERT_TRUE(object);
    ASSERT_EQ(object->SetAnimation(object->FindAnimation("walk"), 0.0), S_OK);
    // 0.05 s is split into 1/30 + 1/60. At 4800 ticks a second the keys lie at 80/4800 = 0.0167 s
    // and 200/4800 = 0.0417 s, so they are reported at 0.0333 s and 0.05 s. One undivided step
    // would report both at 0.05 s.
    object->AdvanceAnimation(0.05);
    ASSERT_EQ(Keys().size(), 2u);
    EXPECT_NEAR(Keys()[0].time, 1.0 / 30.0, 1e-9);
    EXPECT_NEAR(Keys()[1].time, 0.05, 1e-9);
    EXPECT_NEAR(object->elapsed, 0.05, 1e-12);
    object->Release();
}

TEST_F(ModelAnimation, ResetStopsTheTrackAndItsEvents) {
    D3DObject* object = LoadWalker(x_fixtures::ReadFixture("two_bone_bar.x"));
    ASSERT_TRUE(object);
    ASSERT_EQ(object->SetAnimation(object->FindAnimation("walk"), 0.0), S_OK);
    // 0.2 s stops short of the first event at 0.25 s, so the list is still empty at the reset and
    // a key found later could only come from a track that went on running.
    object->AdvanceAnimation(0.2);
    ASSERT_EQ(object->ResetAnimation(), S_OK);
    EXPECT_FALSE(Track(object, object->current_track).Enable);
    object->AdvanceAnimation(2.0);
    EXPECT_TRUE(Keys().empty());
    object->Release();
}

TEST_F(ModelAnimation, AnimationMovesTheFramesThroughUpdate) {
    D3DObject* object = Load(u"mesh\\two_bone_bar.x");
    ASSERT_TRUE(object);
    ASSERT_EQ(object->SetAnimation(object->FindAnimation("walk"), 0.0), S_OK);
    // Update advances the animation and then rebuilds the combined matrices, so no
    // AdvanceAnimation call is needed.
    object->Update(0.25);
    auto* bone2 = static_cast<D3DFrame*>(D3DObject::FindFrame(object->root, "Bone2"));
    // Halfway to 90 degrees about z: 45 degrees.
    EXPECT_NEAR(bone2->TransformationMatrix._11, std::cos(0.785398f), 1e-3f);
    EXPECT_NEAR(bone2->TransformationMatrix._12, std::sin(0.785398f), 1e-3f);
    // Bone2 turns about its own origin, so that origin stays one unit up.
    EXPECT_NEAR(bone2->combined._42, 1.0f, 1e-5f);
    object->Release();
}

TEST_F(ModelAnimation, ACopyShowsNothingUntilSwitchedAndKeepsItsOwnEvents) {
    D3DObject* object = LoadWalker(x_fixtures::ReadFixture("two_bone_bar.x"));
    ASSERT_TRUE(object);
    ASSERT_EQ(object->SetAnimation(object->FindAnimation("walk"), 0.0), S_OK);
    D3DObject* copy = object->Duplicate();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->track_events[0], 0u);
    EXPECT_EQ(copy->track_events[1], 0u);
    EXPECT_FALSE(Track(copy, 0).Enable);
    EXPECT_FALSE(Track(copy, 1).Enable);
    // Taken while both models live: the key delivered at the end must point into this table, which
    // belongs to the copy.
    const D3DObjectEventTable* own = copy->event_tables.at("walk").get();
    object->Release();  // the copy's keys must not lean on the source

    copy->AdvanceAnimation(2.0);
    EXPECT_TRUE(Keys().empty());
    ASSERT_EQ(copy->SetAnimation(copy->FindAnimation("walk"), 0.0), S_OK);
    // 0.3 s passes only the event at 0.25 s; the sound event at 0.5 s is still ahead.
    copy->AdvanceAnimation(0.3);
    ASSERT_EQ(Keys().size(), 1u);
    EXPECT_EQ(Keys()[0].kind, 1u);
    EXPECT_EQ(Keys()[0].value, 7u);
    EXPECT_EQ(Keys()[0].data, &own->events[0].key.kind);
    copy->Release();
}

TEST_F(ModelAnimation, AssigningEventsNeedsAController) {
    D3DObject* object = nullptr;
    ASSERT_EQ(LoadText("mesh/quad.x",
                       "xof 0303txt 0032\nFrame Q { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; "
                       "3; 0,2,1;; } }",
                       &object),
              S_OK);
    // The quad has no animation and so no controller. Both calls fail, each with its own line in
    // the log.
    EXPECT_EQ(object->AssignEvent(), E_FAIL);
    EXPECT_EQ(Log().back(), "D3DObject::AssignEvent: E_FAIL");
    EXPECT_EQ(object->ResetAnimation(), E_FAIL);
    EXPECT_EQ(Log().back(), "D3DObject::ResetAnimation: E_FAIL");
    object->Release();
}

TEST_F(ModelAnimation, AnEventTableCutShortIsLeftOut) {
    // The reader refuses an array longer than its data before the loader
    // sees it; a table object shorter than its count is left out with a line.
    D3DObject* object = nullptr;
    EXPECT_EQ(
        LoadText("mesh/long.x", FixtureWith(" 2;\n 1200; 1; 7;,", " 5;\n 1200; 1; 7;,"), &object),
        D3DXFERR_BADVALUE);
    EXPECT_EQ(object, nullptr);
    const std::string declared =
        "template AnimationEvents {\n <46787183-A277-4CCB-B4FB-FA4ECA5676F6>\n STRING animation;\n"
        " DWORD playback;\n DWORD nEvents;\n array AnimationEvent events[nEvents];\n}";
    const std::string loose =
        "template AnimationEvents {\n <46787183-A277-4CCB-B4FB-FA4ECA5676F6>\n STRING animation;\n"
        " DWORD playback;\n DWORD nEvents;\n array DWORD words[2];\n}";
    // The swapped template keeps its id but fixes the array at two words, so the reader accepts an
    // object that claims nine events and holds only 1200 and 1. The loader then meets the short
    // table, drops it and still loads the model.
    std::string text = FixtureWith(declared, loose);
    // The set's name in the search text picks the data object rather than the template. The object
    // has no inner braces, so the first closing brace ends it.
    const std::size_t at = text.find("AnimationEvents {\n \"walk\";");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, text.find('}', at) - at + 1, "AnimationEvents {\n \"walk\"; 0; 9; 1200; 1; }");
    Keys().clear();
    object = LoadWalker(text);
    ASSERT_TRUE(object);
    EXPECT_TRUE(object->event_tables.empty());
    const auto lines = Log();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "D3DObjLoadUserData::LoadTopLevelData: D3DXFERR_BADVALUE"),
              lines.end());
    object->Release();
}

}  // namespace
