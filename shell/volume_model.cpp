/*
 * Keeps a volume slider, a number field and a mute box in step with two integers owned by the
 * caller, and plays a sample at the chosen level. A user's change is first written to the caller's
 * integer, then reported through the callback, and then shown in the controls. The controls are
 * reached through one lookup that gives null while no dialog is attached, so the display methods
 * can run at any time. The sample player is separate: it reads its level through a pointer each
 * time it applies the volume.
 */
#include "shell/volume_model.h"

#include <algorithm>
#include <optional>

#include "base/files/file_kinds.h"
#include "base/lock.h"
#include "device/sound/direct_sound.h"
#include "device/sound/ds_sound.h"
#include "device/sound/sound_volume.h"
#include "platform/audio_mixer.h"
#include "platform/format.h"

namespace shell {

namespace {

// The buffers of the samples: a software buffer, as every voice is made.
constexpr std::int32_t kSampleFlags = 128;

bool SoundPresent() {
    return g_DirectSound != nullptr && g_DirectSound->device != nullptr;
}

// The field's number: digits only (a leading '-' too, which counts as 0),
// none when it holds anything else or nothing.
std::optional<std::int32_t> FieldNumber(std::u16string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == u'-') {
        negative = true;
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // The 64-bit value is capped after each digit, so the next step cannot overflow however long
    // the text is.
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
        value = std::min<std::int64_t>(value * 10 + (text[i] - u'0'), 0x7FFFFFFF);
    }
    // Mend: a negative number counts as 0, not as a percentage below 0.
    if (negative)
        return 0;
    return static_cast<std::int32_t>(value);
}

}  // namespace

volume_t::volume_t(control_ids ids, std::int32_t* percent, std::int32_t* mute, callback_t callback)
    : ids_(ids), percent_(percent), mute_(mute), callback_(std::move(callback)) {}

// Null when detached, when the dialog is gone or when it lacks the control. A caller that got a
// control may use system_ without a test of its own.
handle volume_t::control(std::int32_t id) const {
    if (!system_ || !system_->is_window(dialog_))
        return nullptr;
    return system_->item(dialog_, id);
}

void volume_t::attach(platform::dialog::dialog_system& system, handle dialog) {
    system_ = &system;
    dialog_ = dialog;
    if (const handle slider = control(ids_.slider)) {
        // Only the ticks at the ends show.
        system.slider_set_tick_frequency(slider, 1000);
        system.slider_set_range(slider, 0, 100);
    }
    if (const handle field = control(ids_.field))
        system.set_text_limit(field, 5);
    show_value();
    show_mute();
    notify(kAttached);
}

void volume_t::detach() {
    system_ = nullptr;
    dialog_ = nullptr;
}

// Writes to a control only if it differs. This keeps the caret in place while the user types, and
// stops the field's own update message from going round in circles. With 50 set, an emptied field
// is filled with "50" again, while "050" is left alone.
void volume_t::show_value() {
    if (const handle slider = control(ids_.slider)) {
        if (system_->slider_position(slider) != *percent_)
            system_->slider_set_position(slider, *percent_);
    }
    if (const handle field = control(ids_.field)) {
        const std::optional<std::int32_t> shown = FieldNumber(system_->text(field));
        if (!shown || *shown != *percent_)
            system_->set_text(field, platform::format(u"%d", *percent_));
    }
    changed();
}

void volume_t::show_mute() {
    if (const handle box = control(ids_.mute)) {
        const int state = *mute_ != 0 ? BST_CHECKED : BST_UNCHECKED;
        if (system_->is_checked(dialog_, ids_.mute) != state)
            system_->check_button(dialog_, ids_.mute, state);
    }
    // The callback decides whether the volume controls are usable: 0 enables them. It is asked
    // after the mute value has been set, so the answer can depend on it.
    const bool enabled = notify(kQuery) == 0;
    for (std::int32_t id : {ids_.slider, ids_.field, ids_.label}) {
        if (const handle h = control(id))
            system_->enable(h, enabled);
    }
    changed();
}

bool volume_t::on_scroll(handle slider, std::uint16_t code) {
    if (!slider || slider != control(ids_.slider))
        return false;
    const std::int32_t position = std::clamp(system_->slider_position(slider), 0, 100);
    // The new value is stored before the callback runs, so the callback can read it.
    if (position != *percent_) {
        *percent_ = position;
        notify(kLevel);
        show_value();
    }
    if (code == TB_THUMBTRACK)
        start_sample();
    else if (code == TB_THUMBPOSITION)
        stop_sample();
    return true;
}

bool volume_t::on_command(std::int32_t id, std::uint16_t code) {
    if (id == ids_.field && code == EN_UPDATE) {
        const handle field = control(ids_.field);
        if (!field)
            return true;
        if (std::optional<std::int32_t> value = FieldNumber(system_->text(field))) {
            // Too large a number is held to 100. Typing "150" sets 100, and show_value then
            // replaces the text with "100".
            const std::int32_t percent = std::min(*value, 100);
            if (percent != *percent_) {
                *percent_ = percent;
                notify(kLevel);
            }
        }
        show_value();
        return true;
    }
    if (id == ids_.mute && code == BN_CLICKED) {
        if (!control(ids_.mute))
            return true;
        const std::int32_t checked = system_->is_checked(dialog_, ids_.mute) == BST_CHECKED ? 1 : 0;
        if (checked != *mute_) {
            *mute_ = checked;
            notify(kLevel);
            notify(kMute);
            show_mute();
        }
        return true;
    }
    return false;
}

// The callback gets kReset before the other two notices, and the controls are drawn last, so they
// show the values as the callback leaves them.
void volume_t::reset() {
    stop_sample();
    notify(kReset);
    notify(kLevel);
    notify(kMute);
    show_value();
    show_mute();
}

float VoiceSampleFactor(const std::int32_t* amplify, const std::atomic<float>* factor) {
    if (amplify && factor && *amplify != 0)
        return factor->load();
    return 1.0f;
}

VolumeSamplePlayer::VolumeSamplePlayer(std::int32_t kind, std::u16string name,
                                       const std::int32_t* level, const std::int32_t* amplify,
                                       const std::atomic<float>* factor)
    : kind_(kind), name_(std::move(name)), level_(level), amplify_(amplify), factor_(factor) {}

VolumeSamplePlayer::~VolumeSamplePlayer() = default;

// Starts the sample or refreshes its level. A one-shot sample is rewound and played again from its
// existing buffer, while a looping one with a buffer just goes on. The result is false when the
// sound could not be loaded or started.
bool VolumeSamplePlayer::play() {
    const float factor = VoiceSampleFactor(amplify_, factor_);
    if (factor != factor_now_) {
        // The sample is decoded with its gain: a new factor needs a new
        // buffer.
        factor_now_ = factor;
        buffer_.reset();
        playing_ = false;
    }
    if (!loop_ && buffer_) {
        std::uint32_t status = 0;
        if (buffer_->buffer && SUCCEEDED(buffer_->buffer->get_status(&status))) {
            if (status & DSBSTATUS_PLAYING)
                buffer_->Stop();
            buffer_->buffer->set_current_position(0);
            playing_ = SUCCEEDED(buffer_->Play(false));
            buffer_->level_percent = 100;
            apply_volume();
            return playing_;
        }
        // The buffer no longer answers, so it is dropped and made anew below.
        buffer_.reset();
        playing_ = false;
    }
    if (!buffer_) {
        playing_ = false;
        if (!name_.empty() && SoundPresent()) {
            const char16_t* built = CreateFileName(
                GetReadKindTable(), kind_ == 2 ? kVoiceFileKind : kSoundFileKind, name_.c_str());
            const std::u16string path = built ? built : u"";
            DSSound* made = nullptr;
            if (!path.empty() &&
                SUCCEEDED(DirectSound::CreateWaveBuffer(path.c_str(), &made, kSampleFlags, 0,
                                                        factor_now_)) &&
                made) {
                buffer_ = Ref<DSSound>::adopt(made);
                playing_ = SUCCEEDED(buffer_->Play(loop_));
                // The category must be set before apply_volume, which may pick the sounds by it.
                buffer_->category = kind_;
                buffer_->level_percent = 100;
            }
        }
    }
    apply_volume();
    return playing_;
}

void VolumeSamplePlayer::stop() {
    buffer_.reset();
    playing_ = false;
    apply_volume();
}

// Turns the stored level into a DirectSound volume: 8000 gives -2000. A level_percent of 50 then
// halves its linear amplitude. SetVolume is called only if the result differs from the sound's
// present volume.
void VolumeSamplePlayer::apply_to(DSSound& sound) const {
    std::int32_t attenuation = *level_ - 10000;
    if (sound.level_percent < 100)
        attenuation = LinearToDSVolume(DSVolumeToLinear(attenuation) * sound.level_percent / 100.0);
    if (attenuation != sound.volume)
        sound.SetVolume(attenuation);
}

void VolumeSamplePlayer::apply_volume() {
    if (!SoundPresent())
        return;
    if (apply_all_) {
        // The lock is held for the whole walk, since the list of sounds is shared.
        CCriticalSectionScope scope(DSSoundLock);
        for (DSSound* sound : g_DirectSound->sounds) {
            if (sound && sound->category == kind_ && sound->buffer)
                apply_to(*sound);
        }
        return;
    }
    if (buffer_)
        apply_to(*buffer_);
}

}  // namespace shell
