#pragma once

// The charm card attacks: each effect owns one "fuda" card that it moves,
// updates and draws itself (never handed to a manager), in category 2,
// appended to the registry as it is constructed, update group 2 inside the
// runtime's spawn scope and 1 outside it.
//
//   efEffect::CHakutoGourai  a card flying to a point above the target,
//                            crackling, then spinning faster while lightning
//                            strikes below it
//   efEffect::CHakutoAttack  a card thrown straight at the target
//   efEffect::CHakutoHold    a spinning card that bursts into flames and
//                            smoke where it stops
//   efEffect::CHakutoSexy    a small pink card thrown out in 0.3 s
//   SpawnCharmHearts         three pink cards and two turns of hearts
//
// The card fades out over the last 5 % of the effect's duration; its age
// stands still while the effect's update group is paused. An effect without
// a card only keeps time. Random values come from the runtime's
// presentation state in the order each function lists.
//
// User-interface thread only.

#include <cstdint>
#include <memory>

#include "effect/runtime/billboard.h"
#include "effect/runtime/effect.h"

namespace tavrin::effect {

class runtime_t;

namespace efEffect {

// What the four card effects share: the card, its stepping and its draw.
class CCardEffect : public CEffect {
public:
    explicit CCardEffect(runtime_t& runtime);
    ~CCardEffect() override;

    // The card with lighting off and the world transform the identity;
    // lighting as it was afterwards. Nothing without a card.
    bool Draw() override;

    std::unique_ptr<CBillboard> card;

protected:
    // A card of size c living `duration`: a world quad lying flat when
    // `world` is set, else a camera-facing billboard.
    void make_card(bool world, const float position[3], float cardSize, float rotation,
                   std::uint32_t colour, double duration);
    // Ages the card by dt (0 while the update group is paused) and runs its
    // tracks; false without a card.
    bool step_card(double dt);
    // The card's current position and rotation.
    void place_card(const float position[3], float rotation);
};

class CHakutoGourai final : public CCardEffect {
public:
    CHakutoGourai(runtime_t& runtime, const float start[3], const float end[3], float rotation,
                  double rise, double hold, float cardSize);

    // The card flies to the end over the rise, then spins three accelerating
    // turns; three bolts about the card per 0.02 s (0.15 s once arrived),
    // counted one step late; the arrival pieces, bolts and sounds when the
    // time reaches the rise. Alive while the time is below the duration.
    bool Update(double dt) override;

    // The card at time `tau`.
    void PathPoint(double tau, float out[3]) const;
    // min(1, time / duration); 1 for a duration of 0 or less.
    float Progress(double tau) const;

    double duration;
    float riseFraction;
    float start[3];
    float end[3];
    float cardSize;
    float rotation;
};

class CHakutoAttack final : public CCardEffect {
public:
    CHakutoAttack(runtime_t& runtime, const float start[3], const float end[3], float rotation,
                  double duration, float cardSize);

    // Straight from start to end over the duration.
    bool Update(double dt) override;

    double duration;
    float start[3];
    float end[3];
    float cardSize;
};

class CHakutoHold final : public CCardEffect {
public:
    CHakutoHold(runtime_t& runtime, const float start[3], const float end[3], float rotation,
                double flight, double hold, float cardSize);

    // Three turns on the way to the end, ending at the base rotation; when
    // the time reaches the flight, glows, rings, sixty flames, smoke, the
    // fail smoke and sounds. Alive while the time is below flight + hold.
    bool Update(double dt) override;

    double duration;
    double flight;
    double hold;
    float flightFraction;
    float start[3];
    float end[3];
    float cardSize;
    float rotation;
};

class CHakutoSexy final : public CCardEffect {
public:
    CHakutoSexy(runtime_t& runtime, const float start[3], const float end[3]);

    // Three turns from start to end in 0.3 s.
    bool Update(double dt) override;

    static constexpr double kDuration = 0.3;

    float start[3];
    float end[3];
};

}  // namespace efEffect

// Three pink cards from the point to the ring of `radius`, and six hearts
// and a shine at each of 80 steps of π/20 round the ring, 0.02 s apart from
// 0.3 s on; seven sounds.
void SpawnCharmHearts(runtime_t& runtime, const float point[3], float radius);

}  // namespace tavrin::effect
