#pragma once

// The scenario's voices: the foreground voices that speak the messages (one
// play per request, loudness from the speaker's own voice setting), and the
// background voice channels that murmur shuffled lines behind the scene and
// step aside while the same character speaks in front.
//
// A voice is named by its file name without extension ("voice\NAME"); the
// name begins with the speaker's short code (device/sound/character_voice.h).
// Everything here runs on the user-interface thread. The scenario installs
// one `ScenarioVoices` as its voice port (InstallScenarioVoices).

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/math/random.h"
#include "base/ref.h"
#include "platform/win32_types.h"
#include "script/state/voice_port.h"

class DSSound;
class ScenarioVoices;

// A line of a background channel: the voice and its volume in percent.
struct BackVoiceLine {
    std::u16string name;
    std::int32_t volume = 100;
};

// One background voice channel.
class BackVoicePlayer {
public:
    // Seeded from `seed` (the program seeds each channel with a fresh
    // MakeRandomId128).
    explicit BackVoicePlayer(const RandomState128& seed);
    // Stops every voice of the channel (StopAll).
    ~BackVoicePlayer();
    BackVoicePlayer(const BackVoicePlayer&) = delete;
    BackVoicePlayer& operator=(const BackVoicePlayer&) = delete;

    // The current voice fades out from full; the lines and the order go and
    // the channel is disabled.
    void Clear();
    // Every voice stops at once; the channel is emptied and disabled.
    void StopAll();
    // One frame of `dt` seconds: the fades step (0.5 s from full to
    // silence), then, every 0.5 s while a voice is current or the channel is
    // enabled, the channel steps aside for a foreground voice of the same
    // character, fades out for "BackMute", or starts its next line (5 s
    // later again when no line could be played).
    void Update(double dt, ScenarioVoices& voices);

    struct Fading {
        Ref<DSSound> sound;
        double level = 1.0;
    };

    std::vector<BackVoiceLine> lines;
    std::vector<std::size_t> order;  // indexes into lines, taken from the back
    RandomState128 random{};
    Ref<DSSound> current;
    std::deque<Fading> fading;
    std::u16string current_name;
    bool enabled = false;
    double timer = 0.0;  // seconds until the next check

private:
    void FadeCurrent();
    // The next line's index, shuffling a new cycle (every line twice) when
    // the order is empty.
    std::size_t NextLine();
};

class ScenarioVoices final : public VoicePort {
public:
    ScenarioVoices();
    ~ScenarioVoices() override;

    // --- the voice port ---------------------------------------------------
    // Whether a foreground voice plays.
    bool VoicesPlaying() override;
    // Whether the first foreground voice still plays.
    bool FirstVoicePlays() override;
    // Milliseconds until the last foreground voice ends (the auto mode's
    // voice wait; restarted by every play).
    std::uint32_t VoiceWait() override;
    // Stops and releases every foreground voice; clears the requested and
    // replay flags.
    void StopAllVoices() override;
    // One frame of every background channel.
    void UpdateBackVoices(double dt) override;
    // The speaker's display record (script/stage/speaker_names.h).
    SpeakerStyle Speaker(std::u16string_view name) override;
    // A layer program's voice step.
    void PlayVoice(std::u16string_view name) override { Play(name); }
    // The history window's replay: each voice is named "@@" + name; when any
    // started, the next foreground voice stops them (SetReplayed).
    bool ReplayVoices(std::span<const std::u16string> names) override;

    // --- playing ------------------------------------------------------------
    // Makes the sound of voice `name` into `out` and its speaker's volume
    // (0..100) into `volume` (remembering the name as the speaker's last
    // voice). S_OK with no sound when the volume is 0 or less, or while the
    // scenario skips and the file exists; E_FAIL without a sound device or
    // when the file does not decode.
    HRESULT LoadVoice(std::u16string_view name, Ref<DSSound>& out, std::int32_t& volume);
    // Plays voice `name` once in front. False only when it could not be
    // loaded; true when it started or nothing needed to play. With
    // `from_backlog` the sound is named "@@" + name. A set replay flag stops
    // every voice first.
    bool Play(std::u16string_view name, bool from_backlog = false);
    // The backlog replayed voices: the next play stops them first.
    void SetReplayed() { replay_ = true; }
    // Stops the foreground voices of the speaker whose short code begins
    // `name` (none when no row matches).
    void StopCharacterVoices(std::u16string_view name);
    // With a name, the length of that voice file in seconds (0 when it gives
    // no sound); without one, the furthest play position of the playing
    // foreground voices.
    double GetVoiceTime(const char16_t* name);
    // The longest remaining play time, in seconds, of the playing foreground
    // voices (length - position); 0 when none plays. `name` is not used yet:
    // callers pass null for every playing voice.
    double GetLongestVoiceRemaining(const char16_t* name);

    // --- script entries -----------------------------------------------------
    // `_playvoice`: records the name in the pending history entry (unless
    // logging is off), makes every background channel check on its next
    // update and plays; with `play_in_skip` the skip state is off for the
    // play. During the load replay: true, nothing played.
    bool ScriptPlayVoice(std::u16string_view name, bool play_in_skip);
    // `_getvoicetime`: "*" or null measures the playing voices.
    double ScriptGetVoiceTime(const char16_t* name);
    // `_getvoicevolume`: GetCharacterVoiceVolume remembering the name.
    std::int32_t ScriptGetVoiceVolume(const char16_t* name);
    // `_backvoice`: channel 0 does nothing; otherwise the channel (made when
    // absent) is cleared and takes every pair with a name (at most ten
    // pairs); it is enabled when it has lines, except during the load
    // replay, which leaves the flag as it was.
    void ScriptBackVoice(std::int32_t channel,
                         std::span<const std::pair<std::u16string, std::int32_t>> pairs);
    // `_stopbackvoice`: a non-zero channel is cleared when it exists; 0
    // clears every channel.
    void ScriptStopBackVoice(std::int32_t channel);

    // --- state --------------------------------------------------------------
    const std::vector<Ref<DSSound>>& Playing() const { return playing_; }
    std::map<std::int32_t, std::unique_ptr<BackVoicePlayer>>& Channels() { return channels_; }
    bool VoiceRequested() const { return requested_; }
    // The current foreground volume on the 0..10000 scale.
    std::int32_t ForegroundVolume() const { return foreground_volume_; }
    // Whether a playing foreground voice keeps a background voice named
    // `name` silent: one without a name, one of no character's, or one of
    // the character whose short code begins `name`.
    bool SpeakerTalks(std::u16string_view name);
    // Sets the buffer volume of a voice of speaker volume `v` (percent) at
    // the effective level `level` (0..10000); returns the level it plays
    // at.
    static std::int32_t ApplyVoiceVolume(DSSound& sound, std::int32_t v, std::int32_t level);

    // Stops everything and forgets the channels. For tests.
    void Reset();

private:
    std::vector<Ref<DSSound>> playing_;
    std::map<std::int32_t, std::unique_ptr<BackVoicePlayer>> channels_;
    bool requested_ = false;
    bool replay_ = false;
    std::int32_t foreground_volume_ = 10000;
};

// The effective voice and background-voice levels (0..10000) after the
// master lowering.
std::int32_t EffectiveVoiceLevel();
std::int32_t EffectiveBackVoiceLevel();

// The scenario's voices, installed as its voice port; SaveCharacterLastVoices
// runs when the scenario shuts down. Null before InstallScenarioVoices.
void InstallScenarioVoices();
ScenarioVoices* InstalledScenarioVoices();
