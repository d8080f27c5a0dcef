/*
 * Two small state machines: the click-wait icon's begin, loop and end animations, and the display
 * states of the two message slots with the fade between them. A mode change starts a begin or end
 * animation and stores a follow-up, which the sprite's end report later turns into the loop or the
 * standard animation. Hide and Show copy the slots' old states before changing them, then note
 * which were hidden and set the fade time; the fraction functions read these values to tell how
 * far a window has faded out.
 */
#include "script/message/window_display.h"

namespace {

constexpr std::uint32_t kBeginFlags = 0x19;

}  // namespace

void ModeIndicator::SyncModeIndicator(bool auto_mode, bool skip_now) {
    if (auto_mode || skip_now)
        Begin(auto_mode);
    else
        End();
}

void ModeIndicator::Begin(bool auto_mode) {
    if (!sprite_.Visible())
        return;
    const std::string current = sprite_.CurrentAnimation();
    const std::string loop = auto_mode ? "AUTO" : "SKIP";
    const std::string begin = auto_mode ? "AUTO_BEGIN" : "SKIP_BEGIN";
    // A repeated call in the same mode leaves a running begin or loop alone instead of restarting
    // it.
    if (current == loop || current == begin)
        return;
    mode_check_ = true;
    follow_up_ = FollowUp::loop;
    latch_auto_ = auto_mode;
    last_applied_ = auto_mode;
    // Lets OnAnimationEnd see that a new sequence has replaced the one whose end it handles.
    ++generation_;
    sprite_.StartAnimation(begin, kBeginFlags);
    sprite_.SetVisible(true);
}

void ModeIndicator::End() {
    if (!sprite_.Visible())
        return;
    const std::string current = sprite_.CurrentAnimation();
    // By now neither mode is on, so only the latch from the last begin tells which end animation
    // fits.
    const std::string end = latch_auto_ ? "AUTO_END" : "SKIP_END";
    if (current == end || current == "STANDARD")
        return;
    mode_check_ = true;
    ++generation_;
    // With no animation playing there is nothing to end, so the icon goes straight to STANDARD.
    if (current.empty()) {
        StartStandard();
        return;
    }
    follow_up_ = FollowUp::standard;
    sprite_.StartAnimation(end, kBeginFlags);
}

void ModeIndicator::StartLoop() {
    mode_check_ = false;
    follow_up_ = FollowUp::none;
    sprite_.StartAnimation(latch_auto_ ? "AUTO" : "SKIP", 0);
}

void ModeIndicator::StartStandard() {
    mode_check_ = false;
    follow_up_ = FollowUp::none;
    sprite_.StartAnimation("STANDARD", 0);
}

void ModeIndicator::OnAnimationEnd(bool auto_mode) {
    // Both values are copied first, because Begin and End below overwrite them.
    const FollowUp follow_up = follow_up_;
    const std::uint32_t generation = generation_;
    if (mode_check_ && auto_mode != last_applied_) {
        if (auto_mode)
            Begin(true);
        else
            End();
        last_applied_ = auto_mode;
    }
    // If auto mode went off during AUTO_BEGIN, End has started another sequence and the AUTO loop
    // must not replace it. When Begin or End returned early, the generation is unchanged and the
    // follow-up still runs.
    if (generation != generation_)
        return;  // the check started another sequence
    if (follow_up == FollowUp::loop)
        StartLoop();
    else if (follow_up == FollowUp::standard)
        StartStandard();
}

double WindowFadeSeconds(bool adv_effect) {
    return adv_effect ? 0.2 : 0.0;
}

double WindowFadeFraction(double fade_time, bool shown) {
    // With 0.05 s left, a slot being shown is 0.25 out and one being hidden 0.75. With no time
    // left the results are the final 0 and 1.
    const double f = fade_time / 0.2;
    return shown ? f : 1.0 - f;
}

double SlotFadeFraction(const MessageWindowDisplay& d, int n) {
    const int slot = n & 1;
    if (d.state[slot] == kDisplayHidden && d.hidden_at_fade[slot])
        return 1.0;
    return WindowFadeFraction(d.fade_time, d.state[slot] == kDisplayShownCurrent);
}

namespace {

// A fade begins from the slots' states before the change.
void NoteStatesAtFade(MessageWindowDisplay& d, const std::int32_t (&before)[2]) {
    for (int i = 0; i < 2; ++i)
        d.hidden_at_fade[i] = before[i] == kDisplayHidden;
}

}  // namespace

bool HideMessageWindow(MessageWindowDisplay& d, bool at_once, bool adv_effect) {
    const std::int32_t before[2] = {d.state[0], d.state[1]};
    if (!d.dual) {
        d.state[0] = d.state[1] = kDisplayHidden;
    } else if (d.state[d.current] == kDisplayShownCurrent) {
        // Each slot steps down by one: {2, 1} becomes {1, 0}.
        for (std::int32_t& s : d.state)
            s = s == kDisplayShownCurrent ? kDisplayShownNotCurrent : kDisplayHidden;
    } else {
        for (std::int32_t& s : d.state)
            if (s == kDisplayShownCurrent)
                s = kDisplayShownNotCurrent;
    }
    // The fade time and the noted states stay as they were.
    if (at_once)
        return true;
    NoteStatesAtFade(d, before);
    d.fade_time = WindowFadeSeconds(adv_effect);
    return false;
}

void ShowMessageWindow(MessageWindowDisplay& d, bool adv_effect) {
    const std::int32_t before[2] = {d.state[0], d.state[1]};
    for (std::int32_t& s : d.state)
        if (s == kDisplayShownNotCurrent)
            s = d.dual ? kDisplayShownCurrent : kDisplayHidden;
    // Set after the loop, which in single-window mode may just have hidden this very slot: {1, 0}
    // with slot 0 current goes through {0, 0} to {2, 0}.
    d.state[d.current] = kDisplayShownCurrent;
    NoteStatesAtFade(d, before);
    d.fade_time = WindowFadeSeconds(adv_effect);
}

bool ShowMessageWindowNow(MessageWindowDisplay& d) {
    for (std::int32_t& s : d.state)
        if (s == kDisplayShownNotCurrent)
            s = d.dual ? kDisplayShownCurrent : kDisplayHidden;
    d.state[d.current] = kDisplayShownCurrent;
    // At once: a fade that a page left while skipping began in this frame
    // would otherwise fade the window in (and slide its face in) when the
    // skip reaches a choice.
    d.fade_time = 0.0;
    return true;
}
