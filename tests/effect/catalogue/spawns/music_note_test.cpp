// The music note: its atlas cell, size, tilt and tracks, and number 620's
// place near the request and its note index.

#include <cmath>
#include <cstdint>
#include <limits>
#include <variant>

#include <gtest/gtest.h>

#include "effect/catalogue/shared/small_spawns.h"
#include "effect/catalogue/spawns/spawns_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace music_note_test {

class MusicNote : public spawns_testing::spawns_test {};

}  // namespace music_note_test

using namespace music_note_test;

// Cell i of the 4 × 4 atlas: (i mod 4, i div 4) quarters.
TEST_F(MusicNote, IndexPicksItsAtlasCell) {
    struct row_t {
        std::int32_t note;
        float u0, v0;
    };
    for (const row_t& row : {row_t{0, 0.0f, 0.0f}, row_t{5, 0.25f, 0.25f}, row_t{3, 0.75f, 0.0f},
                             row_t{12, 0.0f, 0.75f}, row_t{15, 0.75f, 0.75f}}) {
        ClearAllEffects(runtime);
        SpawnMusicNote(runtime, kOrigin, row.note, 1.0f);
        const auto notes = keyed("musical01");
        ASSERT_EQ(notes.size(), 1u) << row.note;
        const BillboardParam& b = notes[0]->base;
        EXPECT_EQ(b.uv[0], row.u0) << row.note;
        EXPECT_EQ(b.uv[1], row.v0) << row.note;
        EXPECT_EQ(b.uv[2], row.u0 + 0.25f) << row.note;
        EXPECT_EQ(b.uv[3], row.v0 + 0.25f) << row.note;
    }
}

// Four draws: size, tilt, then (registered) bob and pulse; 0.8 s in layer
// 2, bobbing with |sin 360|, pulsing with |sin 720|, fading in over 0.1.
TEST_F(MusicNote, DrawsSizeTiltBobAndPulseInOrder) {
    mix_seed();
    spawns_testing::replay_t r{runtime.random};
    const float s = 2.0f;
    const float z = (0.8f + 0.2f * r.u()) * s;
    const float tilt = r.u() * 0.62831855f - 0.31415927f;
    const float bob = (2.0f * r.u() - 1.0f) * s;
    const float pulse = (1.1f + 0.4f * r.u()) * z;
    const float p[3] = {1.0f, 2.0f, 3.0f};
    SpawnMusicNote(runtime, p, 5, s);
    EXPECT_EQ(runtime.random, r.state);
    const auto notes = keyed("musical01");
    ASSERT_EQ(notes.size(), 1u);
    const CBillboard& b = *notes[0];
    EXPECT_EQ(b.category, 2);
    EXPECT_EQ(b.lifetime, 0.8);
    EXPECT_EQ(b.base.size[0], z);
    EXPECT_EQ(b.base.rotation, tilt);
    EXPECT_LE(std::fabs(tilt), 0.31415927f);
    EXPECT_EQ(b.base.colour, 0xFFFFFFFFu);
    EXPECT_EQ(b.position_track.function, &TrackLerp3);
    EXPECT_EQ(std::get<curve_t>(b.position_track.argument).plain(), &CurveAbsSin360);
    EXPECT_EQ(b.position_track.first[1], 2.0f + bob);
    EXPECT_EQ(b.size_track.function, &TrackLerp2);
    EXPECT_EQ(std::get<curve_t>(b.size_track.argument).plain(), &CurveAbsSin720);
    EXPECT_EQ(b.size_track.first[0], pulse);
    EXPECT_EQ(b.alpha_track.first[0], 0.1f);
    EXPECT_EQ(b.alpha_track.second[0], 0.9f);
}

// 620 with p1 -1: u, u', u'' place the note on the near side, then one
// RandomRange draw over {0, 2147483647} mod 12 picks it.
TEST_F(MusicNote, NumberWithANegativeIndexDrawsOneNoteOfTwelve) {
    mix_seed();
    RandomState128 state = runtime.random;
    const float s = 1.5f;
    spawns_testing::replay_t r{state};
    const float theta = r.u() * 6.2831855f;
    const float reach = 2.0f * s * std::sqrt(r.u());
    const float up = 1.0f + r.u();
    const std::int32_t note = RandomRange({0, 2147483647}, r.state) % 12;
    const float z = (0.8f + 0.2f * r.u()) * s;
    EffectRequest request = request_of(620, s);
    request.set_param1(-1.0f);
    EXPECT_FALSE(SpawnEffect(runtime, request));
    const auto notes = keyed("musical01");
    ASSERT_EQ(notes.size(), 1u);
    const CBillboard& b = *notes[0];
    EXPECT_EQ(b.base.position[0], 1.0f + reach * std::cos(theta));
    EXPECT_EQ(b.base.position[1], 2.0f + up * s);
    EXPECT_EQ(b.base.position[2], 3.0f + reach * (-std::fabs(std::sin(theta)) - 0.1f));
    EXPECT_LT(b.base.position[2], 3.0f) << "the near side";
    EXPECT_EQ(b.base.uv[0], static_cast<float>(note % 4) * 0.25f);
    EXPECT_EQ(b.base.uv[1], static_cast<float>(note / 4) * 0.25f);
    EXPECT_EQ(b.base.size[0], z);
}

// A p1 of 5.7 is note 5 (no draw for it); NaN and infinities take the
// checked conversion: note 0 (mended); -0.5 truncates to 0.
TEST_F(MusicNote, NumberTakesItsIndexThroughTheCheckedConversion) {
    struct row_t {
        float p1;
        float u0, v0;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const row_t& row :
         {row_t{5.7f, 0.25f, 0.25f}, row_t{nan, 0.0f, 0.0f}, row_t{inf, 0.0f, 0.0f},
          row_t{-inf, 0.0f, 0.0f}, row_t{-0.5f, 0.0f, 0.0f}}) {
        ClearAllEffects(runtime);
        const RandomState128 before = runtime.random;
        EffectRequest request = request_of(620);
        request.set_param1(row.p1);
        EXPECT_FALSE(SpawnEffect(runtime, request));
        const auto notes = keyed("musical01");
        ASSERT_EQ(notes.size(), 1u) << row.p1;
        EXPECT_EQ(notes[0]->base.uv[0], row.u0) << row.p1;
        EXPECT_EQ(notes[0]->base.uv[1], row.v0) << row.p1;
        EXPECT_TRUE(finite(notes[0]->base)) << row.p1;
        // Three for the place, four for the note.
        EXPECT_EQ(runtime.random, advanced(before, 7)) << row.p1;
    }
}
