/*
 * Carries out the script commands for music, sound effects and voices. Each body reads its
 * arguments by position and passes them to the installed music or voice object, or, for
 * _fadesound, straight to a sound found by name. If that object is not there, the command logs it
 * and does nothing, or returns false or 0 where the script expects a result. The fades share two
 * pure helpers, which turn a percentage into an attenuation and seconds into milliseconds.
 */
#include "script/api/sound_functions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/log.h"
#include "device/sound/ds_sound.h"
#include "device/sound/sound_levels.h"
#include "device/sound/sound_volume.h"
#include "script/api/binding_frame.h"
#include "script/stage/scenario_music.h"
#include "script/stage/scenario_voices.h"
#include "script/state/voice_port.h"

namespace tavrin::api {

namespace {

// Has to match the number of text and number pairs in the _backvoice row of the function table.
constexpr int kBackVoicePairs = 10;

// The caller passes its script name for the log line and must handle a null result.
ScenarioMusic* Music(const char16_t* function) {
    ScenarioMusic* music = InstalledScenarioMusic();
    if (music == nullptr)
        LogPrintfW(u"%s: %s", function, u"no scenario sound installed");
    return music;
}

ScenarioVoices* ScriptVoices(const char16_t* function) {
    // Voices() returns a general interface; the cast yields null when the object behind it is not
    // a ScenarioVoices, and callers treat that as no voices.
    auto* voices = dynamic_cast<ScenarioVoices*>(&Voices());
    if (voices == nullptr)
        LogPrintfW(u"%s: %s", function, u"no scenario voices installed");
    return voices;
}

// The sound's own loudness record for a script percentage.
std::int32_t LinearPercent(std::int32_t percent) {
    // Widened to 64 bits so that a huge percentage cannot overflow before the clamp. For example,
    // 50 becomes 5000, and the conversion below receives 5000 - 10000 = -5000; anything over 100
    // counts as 100.
    const std::int64_t level = std::clamp<std::int64_t>(std::int64_t{percent} * 100, 0, 10000);
    return static_cast<std::int32_t>(DSVolumeToLinear(static_cast<std::int32_t>(level) - 10000) *
                                     100.0);
}

// Moves the sound to `target` over `ms` milliseconds in 100 steps; 0 sets
// it at once (a fade still running is replaced by one that stays there).
void FadeSound(DSSound& sound, std::int32_t target, std::uint32_t ms) {
    if (ms == 0)
        sound.SetVolume(target);
    sound.FadeTo(target, ms);
}

}  // namespace

// Scales a level by a percentage and shifts it to the attenuation range, where -10000 is the
// lowest value and 0 full volume. 50 percent of level 8000 gives 4000 - 10000 = -6000; 200 percent
// of it would give 6000 and is cut to 0.
std::int32_t scaled_attenuation(std::int32_t percent, std::int32_t level) {
    const std::int64_t scaled = std::int64_t{percent} * level / 100 - 10000;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(scaled, -10000, 0));
}

// NaN, zero and negative times give 0, which FadeSound takes as an immediate change. 2.5 seconds
// give 2500; the upper limit is tested before the cast because converting a double that does not
// fit the integer is undefined.
std::uint32_t fade_milliseconds(double seconds) {
    if (std::isnan(seconds) || seconds <= 0.0)
        return 0;
    const double ms = seconds * 1000.0;
    return ms >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(ms);
}

void playmusic_body(binding_call_t& call) {
    if (ScenarioMusic* music = Music(u"_playmusic"))
        music->PlayScenarioMusic(call.int32(1), static_cast<std::int32_t>(call.uint32(2)),
                                 call.int32(3));
}

void stopmusic_body(binding_call_t& call) {
    static_cast<void>(call);
    if (ScenarioMusic* music = Music(u"_stopmusic"))
        music->StopScenarioMusic();
}

void volume_body(binding_call_t& call) {
    if (ScenarioMusic* music = Music(u"_volume"))
        music->FadeMusicVolume(call.int32(1), call.number(2));
}

void playsound_body(binding_call_t& call) {
    ScenarioMusic* music = Music(u"_playsound");
    if (music == nullptr)
        return;
    const std::u16string file = call.wide(1);
    const std::u16string key = call.wide(2);
    // A missing file or device plays nothing, as the command is meant to.
    static_cast<void>(
        music->PlaySound(file, key, call.int32(3), static_cast<std::int32_t>(call.uint32(4))));
}

void stopsound_body(binding_call_t& call) {
    if (ScenarioMusic* music = Music(u"_stopsound"))
        music->StopSound(call.wide(1));  // nil: "", every sound
}

void fadesound_body(binding_call_t& call) {
    const std::u16string key = call.wide(1);
    // An unknown key ends the command quietly, without a log line.
    DSSound* sound = DSSound::FindByName(key.c_str());
    if (sound == nullptr)
        return;
    const std::int32_t percent = call.int32(2);
    // The record takes the final percentage at once, even while the audible volume is still moving
    // there.
    sound->level_percent = LinearPercent(percent);
    FadeSound(*sound, scaled_attenuation(percent, ApplyMasterVolume(EffectVolumeLevel)),
              fade_milliseconds(call.number(3)));
}

void playvoice_body(binding_call_t& call) {
    ScenarioVoices* voices = ScriptVoices(u"_playvoice");
    if (voices == nullptr) {
        call.return_boolean(false);
        return;
    }
    call.return_boolean(voices->ScriptPlayVoice(call.wide(1), call.flag(2)));
}

void stopvoice_body(binding_call_t& call) {
    static_cast<void>(call);
    ScenarioVoices* voices = ScriptVoices(u"_stopvoice");
    if (voices == nullptr)
        return;
    voices->StopAllVoices();
    // Each background channel may start its next line at once.
    for (auto& [channel, player] : voices->Channels())
        player->timer = -std::numeric_limits<double>::min();
}

void getvoicetime_body(binding_call_t& call) {
    ScenarioVoices* voices = ScriptVoices(u"_getvoicetime");
    if (voices == nullptr) {
        call.return_number(0.0);
        return;
    }
    const char* text = call.text(1);
    call.return_number(voices->ScriptGetVoiceTime(text != nullptr ? call.wide(1) : nullptr));
}

void is_onceplayvoice_body(binding_call_t& call) {
    // Every speaker of the voice table may play a voice more than once.
    static_cast<void>(call.text(1));
    call.return_boolean(true);
}

void getvoicevolume_body(binding_call_t& call) {
    ScenarioVoices* voices = ScriptVoices(u"_getvoicevolume");
    const char* text = call.text(1);
    // Nil and an empty name both answer 0 without asking the voice object.
    if (voices == nullptr || text == nullptr || *text == '\0') {
        call.return_number(0.0);
        return;
    }
    call.return_number(voices->ScriptGetVoiceVolume(call.wide(1)));
}

void fadevoice_body(binding_call_t& call) {
    ScenarioVoices* voices = ScriptVoices(u"_fadevoice");
    if (voices == nullptr || voices->Playing().empty())
        return;
    const std::int32_t percent = call.int32(1);
    const std::uint32_t ms = fade_milliseconds(call.number(2));
    const std::int32_t target = scaled_attenuation(percent, voices->ForegroundVolume());
    // One target and one duration are worked out beforehand, so all foreground voices fade
    // together; empty entries in the list are skipped.
    for (const Ref<DSSound>& sound : voices->Playing()) {
        if (!sound)
            continue;
        sound->level_percent = LinearPercent(percent);
        FadeSound(*sound, target, ms);
    }
}

void backvoice_body(binding_call_t& call) {
    ScenarioVoices* voices = ScriptVoices(u"_backvoice");
    if (voices == nullptr)
        return;
    // Arguments 2 and 3 are read and have no effect.
    std::vector<std::pair<std::u16string, std::int32_t>> pairs;
    for (int n = 0; n < kBackVoicePairs; ++n) {
        // Pairs start at argument 4: n = 0 reads 4 and 5, n = 9 reads 22 and 23. All ten are
        // passed on, including those the script left out.
        const int at = 4 + 2 * n;
        pairs.emplace_back(call.wide(at), call.int32(at + 1));
    }
    voices->ScriptBackVoice(call.int32(1), pairs);
}

void stopbackvoice_body(binding_call_t& call) {
    if (ScenarioVoices* voices = ScriptVoices(u"_stopbackvoice"))
        voices->ScriptStopBackVoice(call.int32(1));
}

}  // namespace tavrin::api
