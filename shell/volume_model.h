#pragma once

// The volume controls of the "Sound" page: one volume_t per channel (a
// slider, a number field, a mute check box and the "%" label over a
// percentage and a mute switch), its notifications to the channel, and the
// sample that se_volume_t plays while its slider's thumb is dragged.
//
// Notifications (volume_t::notify_t), answered by the channel's callback:
//   0 attached  the page attached the object
//   1 level     the percentage or the mute changed: the effective level is
//               computed again
//   2 mute      the mute changed
//   3 reset     the percentage and the mute go back to their defaults
//   4 query     1 when the channel is silenced (its own or the master
//               mute), else 0
// The objects outlive the page windows; a page attaches them at its start
// and detaches them when it goes.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "base/ref.h"
#include "platform/dialog/dialog_system.h"

class DSSound;

namespace shell {

using platform::dialog::handle;

// The file kinds of the samples: "sound\%s" and "voice\%s" (".ogg", then
// ".wav").
inline constexpr std::int32_t kSoundFileKind = 8;
inline constexpr std::int32_t kVoiceFileKind = 10;

class volume_t {
public:
    enum notify_t : std::int32_t {
        kAttached = 0,
        kLevel = 1,
        kMute = 2,
        kReset = 3,
        kQuery = 4,
    };
    using callback_t = std::function<std::int32_t(notify_t)>;

    // The controls' ids: slider, number field, mute check box, "%" label.
    struct control_ids {
        std::int32_t slider = 0;
        std::int32_t field = 0;
        std::int32_t mute = 0;
        std::int32_t label = 0;
    };

    volume_t(control_ids ids, std::int32_t* percent, std::int32_t* mute, callback_t callback);
    virtual ~volume_t() = default;
    volume_t(const volume_t&) = delete;
    volume_t& operator=(const volume_t&) = delete;

    // Finds the controls in `dialog`: the slider's range 0..100 with tick
    // marks at its ends, the field of at most 5 characters; shows the value
    // and the mute, then notification 0.
    void attach(platform::dialog::dialog_system& system, handle dialog);
    // Forgets the dialog (its page is going).
    void detach();

    // WM_HSCROLL of `slider`: false unless it is this object's slider. The
    // position (0..100) becomes the percentage (notification 1 when it
    // changed); code 5 (thumb dragged) starts the sample, 4 (released)
    // stops it.
    bool on_scroll(handle slider, std::uint16_t code);
    // WM_COMMAND: EN_UPDATE of the field (a number, at most 100, becomes
    // the percentage; no number changes nothing; the field then shows the
    // percentage when it holds none) and BN_CLICKED of the mute box.
    // False for another control or code.
    bool on_command(std::int32_t id, std::uint16_t code);
    // Stops the sample; notifications 3, 1 and 2; shows value and mute.
    void reset();
    // The slider and the field show the percentage; then `changed`.
    void show_value();
    // The box shows the mute; slider, field and label are enabled exactly
    // when notification 4 answers 0; then `changed`.
    void show_mute();

    std::int32_t notify(notify_t what) const { return callback_ ? callback_(what) : 0; }
    const control_ids& ids() const { return ids_; }
    std::int32_t percent() const { return *percent_; }
    std::int32_t mute() const { return *mute_; }

    // The sample of the channel (se_volume_t): started while the thumb is
    // dragged, stopped when it is released or the page goes.
    virtual void start_sample() {}
    virtual void stop_sample() {}

protected:
    virtual void changed() {}

private:
    handle control(std::int32_t id) const;

    control_ids ids_;
    platform::dialog::dialog_system* system_ = nullptr;
    handle dialog_ = nullptr;
    std::int32_t* percent_;
    std::int32_t* mute_;
    callback_t callback_;
};

// A sample played while a volume slider moves, at its channel's level.
class VolumeSamplePlayer {
public:
    // `kind` 1 sound effect ("sound\%s"), 2 voice ("voice\%s"), 3 background
    // voice; it is the category of the buffer it makes and of the playing
    // buffers it re-levels. `level`: the effective level it plays at
    // (0..10000). With `amplify` and `factor`, the voice amplification
    // applies while *amplify is on.
    VolumeSamplePlayer(std::int32_t kind, std::u16string name, const std::int32_t* level,
                       const std::int32_t* amplify = nullptr,
                       const std::atomic<float>* factor = nullptr);
    ~VolumeSamplePlayer();
    VolumeSamplePlayer(const VolumeSamplePlayer&) = delete;
    VolumeSamplePlayer& operator=(const VolumeSamplePlayer&) = delete;

    // Plays the sample (looping), making its buffer when it has none (only
    // with a sound device, and never for an empty name); a new
    // amplification drops the old buffer first. Then applies the level.
    // Whether the sample plays.
    bool play();
    // Releases the buffer and applies the level.
    void stop();
    // Gives the level to every playing buffer of the kind (under the sound
    // lock), or only to its own without the apply-to-all flag: attenuation
    // = level - 10000, scaled by a buffer's level percentage below 100.
    // Nothing without a sound device.
    void apply_volume();

    std::int32_t kind() const { return kind_; }
    float factor() const { return factor_now_; }
    bool playing() const { return playing_; }
    DSSound* buffer() const { return buffer_.get(); }

private:
    void apply_to(DSSound& sound) const;

    std::int32_t kind_;
    std::u16string name_;
    const std::int32_t* level_;
    const std::int32_t* amplify_;
    const std::atomic<float>* factor_;
    float factor_now_ = 1.0f;
    bool loop_ = true;
    bool apply_all_ = true;
    bool playing_ = false;
    Ref<DSSound> buffer_;
};

// A volume control that plays its channel's sample while its thumb moves.
class se_volume_t : public volume_t {
public:
    se_volume_t(control_ids ids, std::int32_t* percent, std::int32_t* mute, callback_t callback,
                VolumeSamplePlayer& player)
        : volume_t(ids, percent, mute, std::move(callback)), player_(player) {}

    VolumeSamplePlayer& player() { return player_; }

    void start_sample() override { player_.play(); }
    void stop_sample() override { player_.stop(); }

protected:
    void changed() override { player_.apply_volume(); }

private:
    VolumeSamplePlayer& player_;
};

// The amplification factor of a voice sample: `factor` while both are set
// and the switch is on, else 1.0.
float VoiceSampleFactor(const std::int32_t* amplify, const std::atomic<float>* factor);

}  // namespace shell
