#pragma once

// The click-wait icon's mode animations and the message window's show and
// hide with its short fade.

#include <cstdint>
#include <string>

// The sprite of the click-wait icon as the mode animations use it.
class ModeIndicatorSprite {
public:
    virtual ~ModeIndicatorSprite() = default;
    virtual bool Visible() = 0;
    virtual void SetVisible(bool visible) = 0;
    // The name of the current animation; empty when none plays.
    virtual std::string CurrentAnimation() = 0;
    // Starts the named animation (the first one when the name is missing).
    virtual void StartAnimation(const std::string& name, std::uint32_t flags) = 0;
};

// The "AUTO"/"SKIP" begin, loop and end animations of the icon.
class ModeIndicator {
public:
    explicit ModeIndicator(ModeIndicatorSprite& sprite) : sprite_(sprite) {}

    // The begin sequence when auto mode or the skip state of this frame is
    // on, the end sequence otherwise.
    void SyncModeIndicator(bool auto_mode, bool skip_now);
    // The sprite reports the end of its current animation: the mode check,
    // then the follow-up unless the check replaced it.
    void OnAnimationEnd(bool auto_mode);

    bool latch_auto() const { return latch_auto_; }

private:
    enum class FollowUp { none, loop, standard };
    void Begin(bool auto_mode);
    void End();
    void StartLoop();
    void StartStandard();

    ModeIndicatorSprite& sprite_;
    bool mode_check_ = false;
    FollowUp follow_up_ = FollowUp::none;
    bool latch_auto_ = false;    // the last begin was AUTO (else SKIP)
    bool last_applied_ = false;  // the auto-mode value last applied
    std::uint32_t generation_ = 0;
};

// The display state of a message slot.
enum MessageDisplayState : std::int32_t {
    kDisplayHidden = 0,
    kDisplayShownNotCurrent = 1,
    kDisplayShownCurrent = 2,
};

// The display states of the two message slots (MessageDisplayState), the
// current slot, dual-window mode and the window fade.
struct MessageWindowDisplay {
    std::int32_t state[2] = {kDisplayHidden, kDisplayHidden};
    std::int32_t current = 0;
    bool dual = false;
    double fade_time = 0.0;  // seconds left of the window fade
    // The slots that were hidden already when the fade began: they have
    // nothing to fade out of.
    bool hidden_at_fade[2] = {true, true};
};

// The fade time: 0.2 s with "AdvEffectEnable", else 0.
double WindowFadeSeconds(bool adv_effect);
// How far a slot's window has faded out: the fade time over 0.2 s for a slot
// being shown (`shown`), one minus that for one being hidden.
double WindowFadeFraction(double fade_time, bool shown);
// The same for slot `n` (0 or 1) of `d`, whose window is drawn with this
// fraction: a slot that was hidden already when the fade began stays fully
// out (1), where the fraction alone would show the window of a slot never
// shown (the upper window in single-window mode) fading out from full.
double SlotFadeFraction(const MessageWindowDisplay& d, int n);
// Each returns true when the slot planes are to be refreshed at once. Hide
// and Show start the fade (unless at once); ShowMessageWindowNow shows the
// window at once: a fade still running ends.
bool HideMessageWindow(MessageWindowDisplay& d, bool at_once, bool adv_effect);
void ShowMessageWindow(MessageWindowDisplay& d, bool adv_effect);
bool ShowMessageWindowNow(MessageWindowDisplay& d);
