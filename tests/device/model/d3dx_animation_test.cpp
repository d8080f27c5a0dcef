// Animation sets and the controller: interpolation, playback types,
// callback keys, track blending and events, compressed data and clones.

#include "device/model/d3dx_animation.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/d3d_constants.h"
#include "device/texture/d3dx_texture.h"

namespace {

// One animation "bone": translation x from 0 to 10 over 100 ticks (at 100
// ticks per second: one second), rotation about z from 0 to 90 degrees.
D3DXKeyframedAnimationSet* Slide(D3DXPLAYBACK_TYPE playback,
                                 std::vector<D3DXKEY_CALLBACK> callbacks = {}) {
    // The caller gets the one reference made here and must release it, or pass the set to Play,
    // which does so.
    D3DXKeyframedAnimationSet* set = nullptr;
    EXPECT_EQ(D3DXKeyframedAnimationSet::Create("slide", 100.0, playback, 1,
                                                static_cast<std::uint32_t>(callbacks.size()),
                                                callbacks.data(), &set),
              D3D_OK);
    // Key times are in ticks, so the last key at 100 with 100 ticks per second makes a period of
    // 1.0 second.
    const D3DXKEY_VECTOR3 moves[2] = {{0.0f, {0, 0, 0}}, {100.0f, {10, 0, 0}}};
    D3DXQUATERNION turned;
    const D3DXVECTOR3 z(0, 0, 1);
    D3DXQuaternionRotationAxis(&turned, &z, D3DX_PI / 2);
    const D3DXKEY_QUATERNION turns[2] = {{0.0f, {0, 0, 0, 1}}, {100.0f, turned}};
    // With no scale keys registered, GetSRT reports a scale of (1, 1, 1).
    EXPECT_EQ(set->RegisterAnimationSRTKeys("bone", 0, 2, 2, nullptr, turns, moves, nullptr),
              D3D_OK);
    return set;
}

// Records callbacks in the order they arrive and can switch off the reporting track from inside a
// callback.
struct Calls : ID3DXAnimationCallbackHandler {
    HRESULT HandleCallback(std::uint32_t track, void* data) override {
        // The key is stored before the stop check, so the key that stops the track is itself in
        // the list.
        seen.emplace_back(track, data);
        // A null stop_on turns stopping off, even for a key whose data is null. Once it is set,
        // controller must be set too, since it is used unchecked.
        if (stop_on && data == stop_on)
            controller->SetTrackEnable(track, 0);
        return D3D_OK;
    }
    std::vector<std::pair<std::uint32_t, void*>> seen;
    void* stop_on = nullptr;
    D3DXAnimationController* controller = nullptr;
};

// Only the addresses matter: they serve as distinct callback data, and the values are not read.
int g_a, g_b, g_c;

TEST(AnimationSet, InterpolatesBetweenKeysAndHoldsOutside) {
    D3DXKeyframedAnimationSet* set = Slide(D3DXPLAY_LOOP);
    EXPECT_DOUBLE_EQ(set->GetPeriod(), 1.0);
    std::uint32_t index = 9;
    ASSERT_EQ(set->GetAnimationIndexByName("bone", &index), D3D_OK);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(set->GetAnimationIndexByName("other", &index), D3DERR_NOTFOUND);
    D3DXVECTOR3 s, t;
    D3DXQUATERNION q;
    // 0.25 seconds is tick 25, a quarter of the way: x is 2.5 and the angle is 22.5 degrees. A
    // quaternion holds the sine of half the angle, hence sin(pi / 16) below.
    ASSERT_EQ(set->GetSRT(0.25, 0, &s, &q, &t), D3D_OK);
    EXPECT_FLOAT_EQ(t.x, 2.5f);
    EXPECT_EQ(s, D3DXVECTOR3(1, 1, 1));  // no scale keys
    EXPECT_NEAR(q.z, std::sin(D3DX_PI / 16), 1e-5f);
    // GetSRT does not wrap its position, even for a looping set: 5.0 lies past the last key, so
    // that key's value is held. Wrapping is left to GetPeriodicPosition.
    ASSERT_EQ(set->GetSRT(5.0, 0, &s, &q, &t), D3D_OK);
    EXPECT_FLOAT_EQ(t.x, 10.0f);
    // Only animation 0 was registered, so index 1 is out of range.
    EXPECT_EQ(set->GetSRT(0.0, 1, &s, &q, &t), D3DERR_INVALIDCALL);
    set->Release();
}

TEST(AnimationSet, WrapsPositionsByItsPlaybackType) {
    D3DXKeyframedAnimationSet* loop = Slide(D3DXPLAY_LOOP);
    D3DXKeyframedAnimationSet* once = Slide(D3DXPLAY_ONCE);
    D3DXKeyframedAnimationSet* pingpong = Slide(D3DXPLAY_PINGPONG);
    EXPECT_DOUBLE_EQ(loop->GetPeriodicPosition(2.25), 0.25);
    // Negative positions wrap from the end: a quarter period before the start is 0.75, not -0.25
    // or 0.25.
    EXPECT_DOUBLE_EQ(loop->GetPeriodicPosition(-0.25), 0.75);
    // A set that plays once clamps to its range, giving 1.0 past the end and 0.0 before the start.
    EXPECT_DOUBLE_EQ(once->GetPeriodicPosition(2.25), 1.0);
    EXPECT_DOUBLE_EQ(once->GetPeriodicPosition(-1.0), 0.0);
    // The way back runs from 1.0 to 2.0 seconds, so 1.25 mirrors to 2 - 1.25 = 0.75. A full round
    // trip takes two periods, which puts 2.25 at 0.25 on the way out again.
    EXPECT_DOUBLE_EQ(pingpong->GetPeriodicPosition(1.25), 0.75);
    EXPECT_DOUBLE_EQ(pingpong->GetPeriodicPosition(2.25), 0.25);
    loop->Release();
    once->Release();
    pingpong->Release();
}

TEST(AnimationSet, FindsTheCallbackKeysAMovePasses) {
    // The keys are given out of time order on purpose; results must still come back ordered by
    // time.
    const std::vector<D3DXKEY_CALLBACK> keys = {{80.0f, &g_b}, {20.0f, &g_a}};
    D3DXKeyframedAnimationSet* loop = Slide(D3DXPLAY_LOOP, keys);
    std::vector<std::pair<double, void*>> out;
    // The move crosses the loop point twice and passes 0.2, 0.8, 1.2, 1.8 and 2.2. Reported times
    // are positions along the whole move, not wrapped into one period.
    loop->CollectCallbacks(0.1, 2.5, &out, 100);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_DOUBLE_EQ(out[0].first, 0.2);
    EXPECT_EQ(out[0].second, &g_a);
    EXPECT_DOUBLE_EQ(out[1].first, 0.8);
    EXPECT_NEAR(out[4].first, 2.2, 1e-12);
    // The start is left out, the end taken in.
    out.clear();
    loop->CollectCallbacks(0.2, 0.8, &out, 100);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].second, &g_b);
    // A huge move ends, with at most the limit.
    out.clear();
    // Walking this whole range would give about 2e12 keys, so the limit has to end the search
    // itself, not trim its result.
    loop->CollectCallbacks(0.0, 1e12, &out, 7);
    EXPECT_EQ(out.size(), 7u);

    D3DXKeyframedAnimationSet* once = Slide(D3DXPLAY_ONCE, keys);
    out.clear();
    // Without looping each key is passed once, however far the move runs beyond the end.
    once->CollectCallbacks(0.0, 5.0, &out, 100);
    EXPECT_EQ(out.size(), 2u);

    D3DXKeyframedAnimationSet* pingpong = Slide(D3DXPLAY_PINGPONG, keys);
    out.clear();
    // One round trip meets both keys twice: at 0.2 and 0.8 going out, then at 1.2 (tick 80) and
    // 1.8 (tick 20) coming back.
    pingpong->CollectCallbacks(0.0, 2.0, &out, 100);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[2].second, &g_b);  // on the way back, 80 comes first
    EXPECT_DOUBLE_EQ(out[2].first, 1.2);
    loop->Release();
    once->Release();
    pingpong->Release();
}

TEST(AnimationSet, CompressedDataKeepsEveryKey) {
    D3DXKeyframedAnimationSet* set = Slide(D3DXPLAY_LOOP);
    D3DXBuffer* data = nullptr;
    ASSERT_EQ(set->Compress(0, 0.0f, nullptr, &data), D3D_OK);
    const D3DXKEY_CALLBACK key{50.0f, &g_c};
    D3DXCompressedAnimationSet* compressed = nullptr;
    // Playback type and callback keys come from these arguments, not from the buffer: the source
    // set loops and has no keys, while this one plays once and has one.
    ASSERT_EQ(D3DXCompressedAnimationSet::Create("slide", 100.0, D3DXPLAY_ONCE, data, 1, &key,
                                                 &compressed),
              D3D_OK);
    EXPECT_EQ(compressed->GetPlaybackType(), D3DXPLAY_ONCE);
    EXPECT_EQ(compressed->GetNumCallbackKeys(), 1u);
    EXPECT_DOUBLE_EQ(compressed->GetPeriod(), 1.0);
    D3DXVECTOR3 a, b;
    set->GetSRT(0.3, 0, nullptr, nullptr, &a);
    compressed->GetSRT(0.3, 0, nullptr, nullptr, &b);
    EXPECT_EQ(a, b);
    D3DXBuffer* again = nullptr;
    ASSERT_EQ(compressed->GetCompressedData(&again), D3D_OK);
    // The set hands back the very buffer it was made from, with a reference for the caller to
    // release.
    EXPECT_EQ(again, data);
    again->Release();

    // Every cut of the data is refused, never read past.
    const auto* bytes = static_cast<const std::uint8_t*>(data->GetBufferPointer());
    // Each length from 0 to one byte short of the full size is tried; the failing length is
    // printed with the message.
    for (std::uint32_t n = 0; n < data->GetBufferSize(); ++n) {
        D3DXBuffer* cut = nullptr;
        D3DXBuffer::Create(n, &cut);
        // An empty cut has nothing to copy, so the copy is skipped for length 0.
        if (n > 0)
            std::memcpy(cut->GetBufferPointer(), bytes, n);
        D3DXCompressedAnimationSet* bad = nullptr;
        EXPECT_EQ(
            D3DXCompressedAnimationSet::Create("x", 100.0, D3DXPLAY_LOOP, cut, 0, nullptr, &bad),
            D3DXERR_INVALIDDATA)
            << n;
        cut->Release();
    }
    data->Release();
    compressed->Release();
    set->Release();
}

// Gives each test a controller with one output, "bone", bound to bone_. AdvanceTime writes the
// pose straight into that matrix, which must therefore outlive its use by the controller.
class Controller : public ::testing::Test {
protected:
    void SetUp() override {
        // The limits are 4 outputs, 4 animation sets, 2 tracks and 4 events; the event test relies
        // on the last one.
        ASSERT_EQ(D3DXAnimationController::Create(4, 4, 2, 4, &controller_), D3D_OK);
        D3DXMatrixIdentity(&bone_);
        ASSERT_EQ(controller_->RegisterAnimationOutput("bone", &bone_), D3D_OK);
        handler_.controller = controller_;
    }
    void TearDown() override { controller_->Release(); }

    // Plays `set` alone on track 0.
    void Play(D3DXAnimationSet* set) {
        ASSERT_EQ(controller_->RegisterAnimationSet(set), D3D_OK);
        controller_->SetTrackAnimationSet(0, set);
        controller_->SetTrackEnable(0, 1);
        // Drops the caller's reference, leaving the set to the controller. A test that needs the
        // pointer afterwards must add a reference before calling Play.
        set->Release();
    }

    D3DXAnimationController* controller_ = nullptr;
    D3DXMATRIX bone_;
    Calls handler_;
};

TEST_F(Controller, WritesTheOutputsOfEnabledTracks) {
    Play(Slide(D3DXPLAY_LOOP));
    // Half the period gives x = 5 and a turn of 45 degrees, whose cosine lands in _11.
    ASSERT_EQ(controller_->AdvanceTime(0.5, nullptr), D3D_OK);
    EXPECT_NEAR(bone_._41, 5.0f, 1e-5f);
    EXPECT_NEAR(bone_._11, std::cos(D3DX_PI / 4), 1e-5f);
    // A disabled track writes nothing: the pose stays.
    controller_->SetTrackEnable(0, 0);
    controller_->AdvanceTime(0.25, nullptr);
    EXPECT_NEAR(bone_._41, 5.0f, 1e-5f);
    // The controller's clock runs on without enabled tracks: 0.5 + 0.25.
    EXPECT_DOUBLE_EQ(controller_->GetTime(), 0.75);
}

TEST_F(Controller, BlendsTracksByTheirWeights) {
    // Playing once matters here: position 1.0 stays at the end pose, where a looping set would
    // wrap to the start.
    D3DXKeyframedAnimationSet* a = Slide(D3DXPLAY_ONCE);
    D3DXKeyframedAnimationSet* b = Slide(D3DXPLAY_ONCE);
    Play(a);
    ASSERT_EQ(controller_->RegisterAnimationSet(b), D3D_OK);
    controller_->SetTrackAnimationSet(1, b);
    b->Release();
    controller_->SetTrackEnable(1, 1);
    controller_->SetTrackPosition(1, 1.0);  // x = 10
    controller_->SetTrackSpeed(1, 0.0f);
    controller_->SetTrackWeight(0, 1.0f);
    controller_->SetTrackWeight(1, 3.0f);
    // A zero step still evaluates the tracks and writes the output. The blend divides by the
    // weight sum: (1 x 0 + 3 x 10) / 4 = 7.5.
    controller_->AdvanceTime(0.0, nullptr);  // track 0 at x = 0
    EXPECT_NEAR(bone_._41, 7.5f, 1e-5f);
}

TEST_F(Controller, AppliesKeyedTrackEventsAtTheirTimes) {
    Play(Slide(D3DXPLAY_LOOP));
    // The weight starts at 1 and falls to 0 between 0.5 and 1.5 seconds, so it is halfway, at 0.5,
    // when the clock reads 1.0.
    ASSERT_NE(controller_->KeyTrackWeight(0, 0.0f, 0.5, 1.0, D3DXTRANSITION_LINEAR), 0u);
    ASSERT_NE(controller_->KeyTrackEnable(0, 0, 2.0), 0u);
    ASSERT_NE(controller_->KeyTrackSpeed(0, 2.0f, 0.0, 0.0, D3DXTRANSITION_LINEAR), 0u);
    ASSERT_NE(controller_->KeyTrackPosition(1, 0.5, 0.0), 0u);
    // Full: a fifth event is refused.
    EXPECT_EQ(controller_->KeyTrackEnable(1, 1, 9.0), 0u);
    EXPECT_EQ(controller_->KeyTrackEnable(5, 1, 0.0), 0u);
    controller_->AdvanceTime(1.0, nullptr);
    D3DXTRACK_DESC d{};
    controller_->GetTrackDesc(0, &d);
    EXPECT_FLOAT_EQ(d.Weight, 0.5f);
    EXPECT_FLOAT_EQ(d.Speed, 2.0f);
    EXPECT_TRUE(d.Enable);
    // The speed and position events are finished; the running weight change and the disable due at
    // 2.0 still count as pending.
    EXPECT_EQ(controller_->GetNumPendingEvents(), 2u);
    // The clock lands exactly on 2.0, and an event due at the end of the step is applied within
    // it.
    controller_->AdvanceTime(1.0, nullptr);
    controller_->GetTrackDesc(0, &d);
    EXPECT_FLOAT_EQ(d.Weight, 0.0f);
    EXPECT_FALSE(d.Enable);
    EXPECT_EQ(controller_->GetNumPendingEvents(), 0u);
    // Finished events give their places back, so keying works again after the queue was full.
    ASSERT_NE(controller_->KeyTrackEnable(0, 1, 9.0), 0u);
    EXPECT_EQ(controller_->UnkeyAllTrackEvents(0), D3D_OK);
    EXPECT_EQ(controller_->GetNumPendingEvents(), 0u);
}

TEST_F(Controller, HandsPassedCallbackKeysToTheHandler) {
    Play(Slide(D3DXPLAY_LOOP, {{20.0f, &g_a}, {80.0f, &g_b}}));
    controller_->AdvanceTime(0.5, &handler_);
    ASSERT_EQ(handler_.seen.size(), 1u);
    EXPECT_EQ(handler_.seen[0], std::make_pair(0u, static_cast<void*>(&g_a)));
    // Moves from 0.5 to 1.5 across the loop point, so the key at 0.8 comes before the next round's
    // key at 1.2.
    controller_->AdvanceTime(1.0, &handler_);
    ASSERT_EQ(handler_.seen.size(), 3u);
    EXPECT_EQ(handler_.seen[1].second, &g_b);
    EXPECT_EQ(handler_.seen[2].second, &g_a);
}

TEST_F(Controller, AHandlerThatStopsTheTrackEndsItsKeys) {
    Play(Slide(D3DXPLAY_LOOP, {{20.0f, &g_a}, {80.0f, &g_b}}));
    handler_.stop_on = &g_a;
    // Three rounds hold six keys, but the first one, at 0.2, disables the track and the other five
    // are not delivered.
    controller_->AdvanceTime(3.0, &handler_);
    ASSERT_EQ(handler_.seen.size(), 1u);
}

TEST_F(Controller, AClonePlaysOnItsOwnAndSharesTheSets) {
    Play(Slide(D3DXPLAY_LOOP));
    controller_->AdvanceTime(0.5, nullptr);
    D3DXAnimationController* copy = nullptr;
    // The clone takes over the track's state at 0.5, so a further 0.25 brings it to 0.75 and x =
    // 7.5, while the source's output stays at 5.
    ASSERT_EQ(controller_->CloneAnimationController(4, 4, 2, 4, &copy), D3D_OK);
    D3DXMATRIX other;
    D3DXMatrixIdentity(&other);
    ASSERT_EQ(copy->RegisterAnimationOutput("bone", &other), D3D_OK);
    D3DXAnimationSet* a = nullptr;
    D3DXAnimationSet* b = nullptr;
    controller_->GetAnimationSet(0, &a);
    copy->GetAnimationSet(0, &b);
    EXPECT_EQ(a, b);
    a->Release();
    b->Release();
    copy->AdvanceTime(0.25, nullptr);
    EXPECT_NEAR(other._41, 7.5f, 1e-5f);
    EXPECT_NEAR(bone_._41, 5.0f, 1e-5f);
    copy->Release();
    EXPECT_EQ(controller_->CloneAnimationController(0, 4, 2, 4, &copy), D3DERR_INVALIDCALL);
    // A failed clone clears the out pointer, which until then still held the released copy.
    EXPECT_EQ(copy, nullptr);
}

TEST_F(Controller, AnUnregisteredSetStaysOnItsTrack) {
    D3DXKeyframedAnimationSet* set = Slide(D3DXPLAY_LOOP);
    // Play releases one reference; this extra one keeps the pointer usable for the unregister
    // calls.
    set->AddRef();
    Play(set);
    EXPECT_EQ(controller_->UnregisterAnimationSet(set), D3D_OK);
    EXPECT_EQ(controller_->UnregisterAnimationSet(set), D3DERR_NOTFOUND);
    EXPECT_EQ(controller_->GetNumAnimationSets(), 0u);
    // From here the track's own reference is what keeps the set alive, and the advance below still
    // plays it.
    set->Release();
    controller_->AdvanceTime(0.5, nullptr);
    EXPECT_NEAR(bone_._41, 5.0f, 1e-5f);
}

}  // namespace
