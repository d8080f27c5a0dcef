#pragma once

// The operation guide's overlays and their fades. The guide list holds every
// guide overlay, newest at the back; showing a new one hides the ones shown
// before, with a fade or at once. The walker of the list (the scenario
// engine's draw) advances each overlay's fade by real time with guide_fade
// and drops the ones it answers true for. The table an overlay draws belongs
// to the guide's own drawing; here an overlay is its fade state.
//
// One list per program, owned by the HUD's installation; the battle's
// "battle.hide_operation_guide" slot and the reset of all game data reach it
// there. Frame thread only.

#include <deque>
#include <limits>
#include <memory>

namespace tavrin::Interface {

class guide_drawer_t {
public:
    // A shown overlay at vertical placement `ratio` (NaN: the table's
    // default). A fade time above 1/60 s fades it in from alpha 0 at
    // 1 / fade per second; a shorter one shows it at once (alpha 1, the
    // largest double as speed).
    guide_drawer_t(float ratio, double fade);

    float ratio;
    double fade_time;
    bool fading = false;
    // Also the fade's direction: in while shown, out while hidden.
    bool shown = true;
    double speed = 0.0;
    double alpha = 0.0;
    // The clock's seconds at the last fade step; NaN before the first.
    double last_time = std::numeric_limits<double>::quiet_NaN();
};

// Whether a fade time counts as a fade: above 1/60 s; 1/60 s itself and
// below are at once.
bool is_fade(double fade);

class guide_list_t {
public:
    // Drops the empty entries, hides every shown overlay (faded over `fade`,
    // or at once: alpha 0) and, when `show` is set, adds a new overlay at the
    // back.
    void set_operation_guide(bool show, float ratio, double fade);
    // Every shown overlay disappears at once.
    void hide_operation_guide();
    // Releases every overlay (the reset of all game data, after the hide).
    void clear() { overlays.clear(); }

    std::deque<std::shared_ptr<guide_drawer_t>> overlays;
};

// One fade step of `drawer` at clock time `now` (seconds), five times as
// fast while `fast_forward` is held. The first step counts from the largest
// double below `now`, so it is tiny but positive. Alpha runs toward 1 while
// shown and toward 0 while hidden, stopping exactly there, which ends the
// fade. True when the overlay is hidden and no longer fading: the walker may
// drop it.
bool guide_fade(guide_drawer_t& drawer, double now, bool fast_forward);

}  // namespace tavrin::Interface
