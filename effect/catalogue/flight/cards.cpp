// The charm card attacks and the hearts.

#include "effect/catalogue/flight/cards.h"

#include <algorithm>
#include <cmath>

#include "base/math/d3dx_math.h"
#include "device/gfx/d3d_constants.h"
#include "device/texture/graphic_guards.h"
#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/flight/draws.h"
#include "effect/catalogue/poison/poison.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_device.h"
#include "effect/runtime/effect_resources.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/thunder_ball.h"

namespace tavrin::effect {

using namespace spawn;
using flight::rnd;

namespace {

// Three turns, as the cards spin them.
constexpr float kThreeTurns = 18.849556f;

// A piece growing from nothing to (size, size) along CurveLinear, fading
// in to `rise` and out from `fall` of its life; its depth test as given.
void grow(CBillboard* piece, float size, float rise, float fall, std::uint8_t depth) {
    // Callers pass the result of a spawn straight in, and that result is null when the piece did
    // not register, so null has to pass through quietly here.
    if (piece == nullptr)
        return;
    set_track<2>(piece->size_track, TrackLerp2, curve_t(CurveLinear), {size, size});
    set_envelope(piece->alpha_track, rise, fall);
    piece->depth_test = depth;
}

// The quad is square, with `size` as both width and height. Callers that pass 0 rely on grow() to
// set the size track that makes it visible. The result can be null.
CBillboard* billboard(runtime_t& rt, const char16_t* key, const float at[3], float size,
                      std::uint32_t colour, std::int32_t category, double lifetime) {
    return register_with(key,
                         new CBillboard(rt, record(at, size, size, colour), category, lifetime));
}

// from + (to - from) × f.
void lerp3(const float from[3], const float to[3], float f, float out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = from[i] + (to[i] - from[i]) * f;
}

}  // namespace

namespace efEffect {

CCardEffect::CCardEffect(runtime_t& runtime) : CEffect(runtime, 2, 1, 1, 0.0, 0) {
    const call_scope_t reported(runtime, this, "CCardEffect");
}

CCardEffect::~CCardEffect() = default;

// `cardSize` is the height and the width follows from it: a card of size 3 is about 1.006 wide.
// The card is held by this effect alone, so it ages, moves and draws only through step_card,
// place_card and Draw.
void CCardEffect::make_card(bool world, const float position[3], float cardSize, float rotation,
                            std::uint32_t colour, double duration) {
    const BillboardParam param =
        record(position, 0.33536586f * cardSize, cardSize, colour, rotation);
    if (world)
        card = std::make_unique<CPrimitive>(runtime(), param, 2, 0, kUpAxis, duration);
    else
        card = std::make_unique<CBillboard>(runtime(), param, 2, duration);
    LoadEffectTexture(runtime(), card->texture, u"fuda");
    set_envelope(card->alpha_track, 0.0f, 0.95f);
}

bool CCardEffect::step_card(double dt) {
    if (card == nullptr)
        return false;
    // A paused step still runs the card's Update, with 0, so the card's age holds while its
    // current values are still refreshed.
    const double d = (updateMask & runtime().run_mask) != 0 ? dt : 0.0;
    card->time += d;
    card->Update(d);
    return true;
}

// This writes the card's current values directly. The Update methods call it after step_card, so
// the position and rotation placed last are the ones Draw shows.
void CCardEffect::place_card(const float position[3], float rotation) {
    for (int i = 0; i < 3; ++i)
        card->current.position[i] = position[i];
    card->current.rotation = rotation;
}

bool CCardEffect::Draw() {
    if (card == nullptr)
        return true;
    // The guard must live until DrawNow has returned, because its destructor puts the former
    // lighting state back. The world transform set below has no such guard and is not restored
    // here.
    const graphic::render_state_guard_t lighting(D3DRS_LIGHTING, 0);
    if (effect_device_t* const owner = runtime().device()) {
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        owner->set_world(identity);
    }
    card->DrawNow();
    return true;
}

// `riseFraction` reads the member `duration`, and members are initialised in declaration order, so
// `duration` must stay declared before it. A rise of 1 and a hold of 3 give a duration of 4 and a
// fraction of 0.25.
CHakutoGourai::CHakutoGourai(runtime_t& runtime, const float start[3], const float end[3],
                             float rotation, double rise, double hold, float cardSize)
    : CCardEffect(runtime),
      duration(rise + hold),
      // Mended: a duration of 0 (or less) gave 0/0; such a card arrives at
      // once.
      riseFraction(duration > 0.0 ? static_cast<float>(rise / duration) : 1.0f),
      start{start[0], start[1], start[2]},
      end{end[0], end[1], end[2]},
      cardSize(cardSize),
      rotation(rotation) {
    const call_scope_t reported(runtime, this, "CHakutoGourai", start, end, rotation, rise, hold,
                                cardSize);
    make_card(true, start, cardSize, rotation, 0xFFFFFFFFu, duration);
    Activate(5);
}

// The fraction is clamped at the top only, so a negative `tau` gives a negative result.
float CHakutoGourai::Progress(double tau) const {
    return duration > 0.0 ? std::min(1.0f, static_cast<float>(tau / duration)) : 1.0f;
}

// Flight takes the first `riseFraction` of the duration, and the point then stays at the end. With
// a rise of 1 and a hold of 3, `tau` 0.5 gives t = 0.125, and 0.125 / 0.25 puts the card halfway.
// A fraction of 0 goes to the end branch for any t from 0 up, so nothing is divided by 0.
void CHakutoGourai::PathPoint(double tau, float out[3]) const {
    const float t = Progress(tau);
    const float f = riseFraction;
    if (t < f) {
        lerp3(start, end, t / f, out);
        return;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = end[i];
}

bool CHakutoGourai::Update(double dt) {
    runtime_t& rt = runtime();
    const float t = Progress(time);
    const float f = riseFraction;
    if (step_card(dt)) {
        float at[3];
        PathPoint(time, at);
        float turn = rotation;
        // Mended: with no hold (f = 1) the spin was 0/0; there is no spin.
        const float rest = 1.0f - f;
        // x runs from 0 at arrival to 1 at the end of the hold. Cubing it makes the spin start
        // slowly: at x = 0.5 the card has turned 3 × 0.125 = 0.375 of a turn, and the other 2.625
        // turns fall in the second half.
        if (!(t < f) && rest > 0.0f) {
            const float x = (t - f) / rest;
            turn = rotation + kThreeTurns * (x * x * x);
        }
        place_card(at, turn);
    }

    // The bolts about the card, counted one step late.
    const float k = t >= f ? (t - f) * 2.0f + 1.0f : 1.0f;
    // z scales the bolts' width, reach and segment length together. It is a third of the card size
    // in flight, then grows with the hold: for a rise fraction of 0.25, k climbs from 1 at arrival
    // to 2.5 at the end.
    const float z = cardSize / 3.0f * k;
    const double period = t < f ? 0.02 : 0.15;
    const std::uint32_t n = EmissionCount(time - dt, dt, period);
    for (std::uint32_t j = 0; j < n; ++j) {
        // Each emission gets its own time within the step, starting at the step's beginning. In a
        // long step the bolts are therefore spread along the flight path instead of all starting
        // from one point.
        const double tau = (time - dt) + static_cast<double>(j) * period;
        float P[3];
        PathPoint(tau, P);
        for (int i = 0; i < 3; ++i) {
            float d[3];
            flight::random_direction(rt, d);
            const float reach = 2.0f * z;
            const float E[3] = {P[0] + reach * d[0], P[1] + reach * d[1], P[2] + reach * d[2]};
            // The bend is the exact midpoint of P and E, so the bolt's control points lie on a
            // straight line. The random values are drawn in separate statements because C++ leaves
            // the evaluation order of call arguments open, and another order would change the
            // sequence.
            const float mid[3] = {(P[0] + E[0]) / 2.0f, (P[1] + E[1]) / 2.0f, (P[2] + E[2]) / 2.0f};
            const float segment = rnd(rt, 1.8f, 2.2f) * z;
            const std::int32_t segments = flight::segment_count(rt);
            flight::pointed_volt(rt, P, mid, E, i == 0 ? z : 0.5f * z, segment, segments, 0.4,
                                 false);
        }
    }

    // The arrival.
    if (PassedMark(static_cast<double>(f) * duration)) {
        // L is the time left after arrival, which is the hold apart from rounding. This block runs
        // before the alive test at the end, so a mark reached in the effect's last step still
        // spawns its pieces.
        const double L = static_cast<double>(1.0f - f) * duration;
        const float s3 = 3.0f * cardSize;
        const float* const B = end;
        grow(billboard(rt, u"ball_02", B, 0.0f, 0x64000000u, 2, L), 1.2f * s3, 0.8f, 0.9f, 0);
        grow(billboard(rt, u"ball_05", B, 0.0f, 0xF06464C8u, 5, L), s3, 0.8f, 0.9f, 0);
        // The ground height is a fixed 0.1, not an offset from the end point, so the strike
        // reaches that level from whatever height the card stopped at.
        const float ground[3] = {B[0], 0.1f, B[2]};
        grow(flight::world_quad(rt, u"ball_05", record(ground, 0.0f, 0.0f, 0xF06464C8u), 5,
                                static_cast<double>(1.2f) * L, kUpAxis, 0, 0),
             2.0f * s3, 0.8f, 0.9f, 1);
        // The strike waits until 90 % of the hold has passed, and a start time of -D gives a piece
        // that delay. With a hold of 3 it falls 2.7 s after arrival, 0.3 s before the card's
        // effect ends. The strike pieces are separate from this effect and play on after it.
        const double D = static_cast<double>(0.9f) * L;
        const float top[3] = {B[0], B[1] + 0.1f, B[2]};
        // This is the mean of the heights of `top` and `ground`. An end height of 12 gives 12.1 at
        // the top, 6.1 at the bend and 0.1 at the ground.
        const float mid[3] = {B[0], (B[1] + 0.2f) * 0.5f, B[2]};
        for (int i = 0; i < 3; ++i) {
            const float width = i == 0 ? 1.2f * cardSize : 0.6f * cardSize;
            if (CLightningVolt* const bolt =
                    flight::pointed_volt(rt, top, mid, ground, width, 0.0f, 0, 1.0, false))
                bolt->time = -D;
        }
        if (CBillboard* const ring =
                SpawnBillboard(rt, u"circle_11", ground, static_cast<double>(0.7f),
                               20.8f * cardSize, 0x646464C8u, 5))
            ring->time = -D;
        if (CThunderBall* const ball = SpawnThunderBall(rt, ground, 1, 1.1, 9.6f * cardSize, 1.2f))
            ball->time = -D;
        PlaySE(rt, u"ef104", 100, 0.0);
        // The first two sounds belong to the build-up, at arrival and at a tenth of D; the three
        // below are delayed by D to fall together with the strike.
        PlaySE(rt, u"ef153", 100, 0.1 * D);
        for (const char16_t* key : {u"ef146b", u"ef931", u"ef930b"})
            PlaySE(rt, key, 100, D);
    }
    return time < duration;
}

CHakutoAttack::CHakutoAttack(runtime_t& runtime, const float start[3], const float end[3],
                             float rotation, double duration, float cardSize)
    : CCardEffect(runtime),
      duration(duration),
      start{start[0], start[1], start[2]},
      end{end[0], end[1], end[2]},
      cardSize(cardSize) {
    const call_scope_t reported(runtime, this, "CHakutoAttack", start, end, rotation, duration,
                                cardSize);
    make_card(true, start, cardSize, rotation, 0xFFFFFFFFu, duration);
    Activate(5);
}

// The card keeps a fixed rotation: this effect stores none of its own, so the card's current value
// is read and handed back to place_card.
bool CHakutoAttack::Update(double dt) {
    if (step_card(dt)) {
        // Mended: a duration of 0 (or less) gave 0/0; the card is there.
        const float f = duration > 0.0 ? std::min(1.0f, static_cast<float>(time / duration)) : 1.0f;
        float at[3];
        lerp3(start, end, f, at);
        place_card(at, card->current.rotation);
    }
    return time < duration;
}

// `duration` must stay declared before `flightFraction`, whose initialiser reads it. Inside the
// initialisers `flight` and `hold` name the parameters, not the members.
CHakutoHold::CHakutoHold(runtime_t& runtime, const float start[3], const float end[3],
                         float rotation, double flight, double hold, float cardSize)
    : CCardEffect(runtime),
      duration(flight + hold),
      flight(flight),
      hold(hold),
      flightFraction(duration > 0.0 ? static_cast<float>(flight / duration) : 1.0f),
      start{start[0], start[1], start[2]},
      end{end[0], end[1], end[2]},
      cardSize(cardSize),
      rotation(rotation) {
    const call_scope_t reported(runtime, this, "CHakutoHold", start, end, rotation, flight, hold,
                                cardSize);
    make_card(false, start, cardSize, rotation, 0xFFFFFFFFu, duration);
    Activate(5);
}

bool CHakutoHold::Update(double dt) {
    runtime_t& rt = runtime();
    const double a = flight;
    const double b = hold;
    if (step_card(dt)) {
        // Mended: a flight of 0 (or less) gave 0/0; the card is there, at
        // its base rotation.
        const bool flying = a > 0.0 && time < a;
        const float f = a > 0.0 ? std::min(1.0f, static_cast<float>(time / a)) : 1.0f;
        float at[3];
        lerp3(start, end, f, at);
        // The spin is linear, so half the flight gives one and a half turns. Dropping back to the
        // base rotation on arrival shows no jump, because three whole turns end at the same angle.
        place_card(at, flying ? rotation + kThreeTurns * static_cast<float>(time / a) : rotation);
    }
    if (PassedMark(a)) {
        const float z = 2.0f * cardSize;
        // The burst starts after 80 % of the hold, and d is its delay from arrival. For a hold of
        // 2 that is 1.6 s, with the rings at 1.6, 1.75 and 1.9 s.
        const double d = static_cast<double>(0.8f) * b;
        const float* const B = end;
        grow(billboard(rt, u"circle_02", B, 0.0f, 0x64FFFFFFu, 6, b), 2.4f * z, 0.5f, 0.9f, 0);
        grow(billboard(rt, u"ball_05", B, 0.0f, 0xF0C86432u, 5, b), 2.0f * z, 0.5f, 0.9f, 0);
        for (const double late : {d, d + 0.15, d + 0.3}) {
            // Unlike the glows above, a ring starts at size z, so grow() widens it from z to 1.6
            // z.
            CBillboard* const ring = billboard(rt, u"circle_11", B, z, 0x28C86432u, 5, 0.6);
            grow(ring, 1.6f * z, 0.0f, 0.7f, 0);
            if (ring != nullptr)
                ring->time = -late;
        }
        // All sixty flames are created now and staggered by their negative start times, 0.01 s
        // apart. With a hold of 2 the last one starts 2.19 s after arrival, when this effect has
        // already ended at 2 s, so they must not depend on it.
        for (int k = 0; k < 60; ++k) {
            const std::uint32_t colour = k % 2 != 0 ? 0xA0C86432u : 0xA0969632u;
            const float size = rnd(rt, 0.8f, 1.2f) * z;
            if (CBillboard* const flame =
                    SpawnFlameSmoke(rt, B, colour, 0.6, size, false, 0.0, 5.0f, 2))
                flame->time = -(d + 0.01 * k);
        }
        auto* const smoke = new CSmoke(rt, B, 1.0f, 0.0f, 2.0f * z, 0xC8969632u, nullptr, 0.015);
        smoke->time = -d;
        auto* const fail = new CBatFailItem(rt, B, z / 3.0f, 0.8f, 0xA0C86432u, 0x78C86432u);
        fail->time = -(d + 0.2);
        PlaySE(rt, u"ef075", 100, 0.0);
        PlaySE(rt, u"ef064", 100, d);
        PlaySE(rt, u"ef098", 100, d);
    }
    return time < duration;
}

CHakutoSexy::CHakutoSexy(runtime_t& runtime, const float start[3], const float end[3])
    : CCardEffect(runtime), start{start[0], start[1], start[2]}, end{end[0], end[1], end[2]} {
    const call_scope_t reported(runtime, this, "CHakutoSexy", start, end);
    make_card(false, start, 1.0f, 0.0f, 0xFFFFA0F0u, kDuration);
    Activate(5);
}

// The duration is a nonzero constant, so the divisions need no guard here. The final rotation of 0
// matches the end of three whole turns.
bool CHakutoSexy::Update(double dt) {
    if (step_card(dt)) {
        const float f = std::min(1.0f, static_cast<float>(time / kDuration));
        float at[3];
        lerp3(start, end, f, at);
        place_card(at,
                   time < kDuration ? kThreeTurns * static_cast<float>(time / kDuration) : 0.0f);
    }
    return time < kDuration;
}

}  // namespace efEffect

void SpawnCharmHearts(runtime_t& runtime, const float point[3], float radius) {
    const call_scope_t reported(runtime, "SpawnCharmHearts", point, radius);
    runtime_t& rt = runtime;
    const float* const P = point;
    const float R = radius;
    for (int d = 0; d < 80; ++d) {
        // The angle starts at half a turn, so the first point lies at P[0] - R. Forty steps make
        // one turn, so step 40 returns to the place of step 0, 0.8 s later.
        const float theta = static_cast<float>(d) * 0.15707964f + kPi;
        const float Q[3] = {P[0] + std::cos(theta) * R, P[1], P[2] + std::sin(theta) * R};
        // All three cards fly to the first ring point, 0.05 s apart. The first takes 0.3 s and
        // arrives just as the hearts of step 0 appear.
        if (d == 0) {
            for (const double late : {0.0, 0.05, 0.1}) {
                auto* const card = new efEffect::CHakutoSexy(rt, P, Q);
                card->time = -late;
            }
        }
        // The whole ring is spawned in this one call and only the start times spread it out. The
        // last step starts at 0.02 × 79 + 0.3 = 1.88 s.
        const double t = 0.02 * d + 0.3;
        for (int i = 0; i < 6; ++i) {
            const float h = rnd(rt, 0.4f, 0.6f);
            const float rotation = draw_u(rt) * 0.4f - 0.2f;
            CBillboard* const heart = register_with(
                u"heart_01", new CBillboard(rt, record(Q, h, h, 0xC8C86496u, rotation), 5, 0.4));
            if (heart == nullptr)
                continue;
            float away[3];
            flight::random_direction(rt, away);
            // Within its 0.4 s each heart moves six units from its ring point in its own random
            // direction while tripling in size, so a heart of 0.5 ends at 1.5.
            set_track<3>(heart->position_track, TrackLerp3, curve_t(CurveRoot2),
                         {Q[0] + 6.0f * away[0], Q[1] + 6.0f * away[1], Q[2] + 6.0f * away[2]});
            set_track<2>(heart->size_track, TrackLerp2, curve_t(CurveLinear), {3.0f * h, 3.0f * h});
            set_envelope(heart->alpha_track, 0.1f, 0.8f);
            heart->depth_test = 0;
            heart->time = -t;
        }
        SpawnShine(rt, Q, 0xC86496u, 3.5f, 0x00C86496u, 0.5, t);
    }
    PlaySE(rt, u"ef037", 100, 0.0);
    PlaySE(rt, u"ef044", 100, 0.0);
    for (const char16_t* key : {u"ef071", u"ef075", u"ef108", u"ef112", u"ef70z2"})
        PlaySE(rt, key, 100, 0.3);
}

}  // namespace tavrin::effect
