#pragma once

// The base of every visual effect. A live effect sits in its runtime's
// registry (effect/runtime/registry.h): it registers itself while it is
// constructed, is stepped once per frame, drawn by draw category, and
// deleted by the registry when its update reports the end, unless its owner
// set its keep flag. Effects reach their runtime through whoever spawns
// them and keep it for their life.
//
// User-interface thread only.

#include <cstdint>
#include <vector>

namespace tavrin::effect {

class runtime_t;
class CEffect;

// The number of draw categories, 0..16: 0 to 8 are drawn by the draw
// passes; 16 holds the effects that only spawn other drawables. Also called
// the effect's draw layer.
inline constexpr std::int32_t EFFECT_CATEGORY_COUNT = 17;

// A screen rectangle: left, top, right, bottom.
struct screen_rect_t {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// An effect as an outside holder names it: its address and the serial it
// was made with. IsEffectAlive (registry.h) answers for the pair, so a new
// effect made at a freed one's address is not taken for it.
struct effect_handle_t {
    const CEffect* effect = nullptr;
    std::uint64_t serial = 0;
};

// The mark test of every timed event: a mark at T fires in the one step
// (from, t] with from < T <= t, where `from` is the time the step began at,
// kept by whoever steps the clock. A step of no length passes no mark.
//
// Mended: the step's start was recomputed as t - dt, which can round above
// the real one (after sixteen steps of 1/60 s on a doubled clock the time is
// 0.49999999999999994 and the next step's start computes as 0.5), so a mark
// at that start fired in no step at all.
bool MarkPassed(double from, double t, double mark);

class CEffect {
public:
    // Bits of `flags`.
    static constexpr std::uint32_t kRegistered = 1;  // in the registry
    static constexpr std::uint32_t kUpdated = 2;     // updated at least once
    static constexpr std::uint32_t kKeep = 4;        // the owner deletes it

    // Index -1, flags 0; inside the runtime's spawn scope every update mask
    // but 0xFFFFFFFF becomes 2; the SE percent is the runtime's current one;
    // time = startTime (negative: a start delay). A mode other than 0
    // registers the effect (Activate).
    CEffect(runtime_t& runtime, std::int32_t category, std::uint32_t updateMask,
            std::uint32_t drawMask, double startTime, std::int32_t mode);
    // When registered: clears the flag, empties its slot, returns the slot
    // to the free list and lowers its category's live count.
    virtual ~CEffect();
    CEffect(const CEffect&) = delete;
    CEffect& operator=(const CEffect&) = delete;

    // The operations in slot order; the setters do nothing unless an effect
    // overrides them.
    virtual void SetPosition(const float position[3]);                   // 1
    virtual void SetParam1(std::uint32_t value);                         // 2
    virtual void SetParam2(std::uint32_t value);                         // 3
    virtual void SetParam3(std::uint32_t value);                         // 4
    virtual void SetOption1(std::uint32_t first, std::uint32_t second);  // 5; first: a flag
    virtual void SetOption2(std::uint32_t first, std::uint32_t second);  // 6
    // One frame of `dt` seconds (its time already advanced); false when the
    // effect has ended.
    virtual bool Update(double dt) = 0;  // 7
    // Draws nothing and returns true.
    virtual bool Draw();  // 8
    // Returns 1.
    virtual std::int32_t Query(std::uint32_t value);  // 9
    // Appends the screen rectangles of the effect's billboards; nothing.
    virtual void CollectScreenRects(std::vector<screen_rect_t>& rects);  // 10

    // The names under which puppets and actors call slots 2 to 5.
    void SetScale(float scale);          // SetParam1 with the float's bits
    void SetColour(std::uint32_t argb);  // SetParam2
    void SetAlpha(std::int32_t alpha);   // SetParam3, 0..255
    void SetVisible(bool visible);       // SetOption1 (1 or 0, 0)

    // Registers the effect when it is not registered: 1 the most recently
    // freed slot, else a new one at the end; 2 slot 0, every other entry one
    // further; 3 a new slot at the end; 4 and 5 for categories 1 and 2 as 2
    // and 3, for the others as 1. Sets `index` and the registered flag and
    // raises the category's live count. Any other mode leaves it
    // unregistered.
    void Activate(std::int32_t mode);
    // When registered: leaves the registry as the destructor does; the
    // object lives on and may be activated again.
    void Deactivate();

    // Whether the step just taken passed the mark: previousTime < mark <=
    // time (MarkPassed).
    bool PassedMark(double mark) const;

    runtime_t& runtime() const { return *runtime_; }
    std::uint64_t serial() const { return serial_; }
    effect_handle_t handle() const { return {this, serial_}; }

    // The pre-run time (the second trailing word, as a float): what remains
    // while a creator advances a new effect ahead of time; 0 otherwise.
    float prerun() const;
    void set_prerun(float seconds);

    std::int32_t index = -1;   // the registry slot; -1 while not registered
    std::int32_t category;     // draw category 0..16
    std::uint32_t flags = 0;   // kRegistered, kUpdated, kKeep
    std::uint32_t updateMask;  // update groups, tested against the run mask
    std::uint32_t drawMask;    // tested against a draw pass's mask
    std::int32_t sePercent;    // the SE volume percent of its sounds
    double time;               // seconds since the start; negative: the delay left
    // The time before the registry's latest advance: the step just taken
    // covers (previousTime, time], however often the effect advanced its own
    // clock within it. Kept rather than recomputed as time - dt, which can
    // round to another value than the one the step began at.
    double previousTime;
    // Three words, 0 after construction; the second is the pre-run time.
    std::uint32_t trailing[3] = {0, 0, 0};

private:
    runtime_t* runtime_;
    std::uint64_t serial_;
};

}  // namespace tavrin::effect
