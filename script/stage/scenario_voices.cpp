/*
 * Loads voice files, plays them in two groups and answers how long they last. Foreground sounds
 * collect in playing_ and stay there after they end, until StopAllVoices empties it, so the
 * queries test for sounds that still play. Each background channel is a timer-driven player: an
 * update first steps the fade-outs, then asks SpeakerTalks whether the foreground holds the
 * channel back, and only then draws a new line. Both groups get their sounds through LoadVoice,
 * where success without a sound means that nothing has to play.
 */
#include "script/stage/scenario_voices.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/settings.h"
#include "app/shell_hooks.h"
#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "device/sound/character_voice.h"
#include "device/sound/direct_sound.h"
#include "device/sound/ds_sound.h"
#include "device/sound/sound_levels.h"
#include "device/sound/sound_volume.h"
#include "script/stage/speaker_names.h"
#include "script/state/choice_port.h"
#include "script/state/history_port.h"
#include "script/state/scenario_state.h"

namespace {

constexpr std::int32_t kVoiceKind = 10;  // "voice\%s", ".ogg" then ".wav"
constexpr std::int32_t kCategoryVoice = 2;
// Background voices have a category of their own, so that the voice and the
// background-voice controls each re-level only their own buffers.
constexpr std::int32_t kCategoryBackVoice = 3;

// A null sound counts as not playing, so callers can pass the pointer of an empty Ref.
bool IsPlaying(DSSound* sound) {
    return sound && (sound->GetStatus() & DSBSTATUS_PLAYING) != 0;
}

bool Replaying() {
    return Choices().Replaying();
}

// A draw from 0..n-1 by rejection, so every value is equally likely.
std::uint32_t UniformBelow(RandomState128& state, std::uint32_t n) {
    if (n <= 1)
        return 0;
    const std::uint64_t range = std::uint64_t{1} << 32;
    // Draws at or above the largest multiple of n are thrown away, because r % n would favour the
    // small results. For n = 6 the limit is 4294967292, and the last four 32-bit values are drawn
    // again.
    const std::uint64_t limit = range - range % n;
    for (;;) {
        const std::uint32_t r = XorShift128Next(state);
        if (r < limit)
            return r % n;
    }
}

ScenarioVoices*& Installed() {
    static ScenarioVoices* voices = nullptr;
    return voices;
}

}  // namespace

std::int32_t EffectiveVoiceLevel() {
    return ApplyMasterVolume(VoiceVolumeLevel);
}

std::int32_t EffectiveBackVoiceLevel() {
    return ApplyMasterVolume(VolumeLevels.back_voice);
}

// --- BackVoicePlayer ------------------------------------------------------------

BackVoicePlayer::BackVoicePlayer(const RandomState128& seed) : random(seed) {}

BackVoicePlayer::~BackVoicePlayer() {
    StopAll();
}

// Moves the current voice to the fading list, where Update lowers and finally drops it.
// current_name stays as it is: Update needs it to keep testing the same speaker after the voice
// has gone.
void BackVoicePlayer::FadeCurrent() {
    if (current)
        fading.push_back({std::move(current), 1.0});
    current.reset();
}

void BackVoicePlayer::Clear() {
    FadeCurrent();
    // order holds indexes into lines, so the two are emptied together; a leftover index could
    // point past the end of a shorter new list. Voices already fading are kept and end in later
    // updates.
    order.clear();
    enabled = false;
    lines.clear();
}

void BackVoicePlayer::StopAll() {
    if (current)
        current->Stop();
    current.reset();
    for (Fading& f : fading)
        if (f.sound)
            f.sound->Stop();
    fading.clear();
    enabled = false;
    order.clear();
    lines.clear();
    current_name.clear();
}

// Needs at least one line. Each index goes in twice before the shuffle, so with three lines a
// cycle has six draws and the same line can come up twice in a row.
std::size_t BackVoicePlayer::NextLine() {
    if (lines.size() == 1)
        return 0;
    if (order.empty()) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            order.push_back(i);
            order.push_back(i);
        }
        // Fisher-Yates shuffle from the front: entry i swaps with a random entry of 0..i, itself
        // included, hence the bound i + 1.
        for (std::size_t i = 1; i < order.size(); ++i) {
            const std::uint32_t j = UniformBelow(random, static_cast<std::uint32_t>(i + 1));
            std::swap(order[i], order[j]);
        }
    }
    const std::size_t line = order.back();
    order.pop_back();
    return line;
}

void BackVoicePlayer::Update(double dt, ScenarioVoices& voices) {
    const std::int32_t level = EffectiveBackVoiceLevel();
    for (auto it = fading.begin(); it != fading.end();) {
        if (!IsPlaying(it->sound.get())) {
            it = fading.erase(it);
            continue;
        }
        // The level falls by 2.0 per second: after 0.25 s it is 0.5, and at 0 the sound is
        // stopped, to be erased by a later update. The volume is computed from the present user
        // level on each step, so a changed setting also reaches voices that are fading.
        it->level -= 2.0 * dt;
        const double w = it->level * it->sound->level_percent / 100.0;
        if (w > 0.0)
            it->sound->SetVolume(LinearToDSVolume(DSVolumeToLinear(level - 10000) * w));
        else
            it->sound->Stop();
        ++it;
    }
    // A timer below zero is left alone and lets the check run at once; ScriptPlayVoice relies on
    // this. The fades come before the return, so a disabled channel still finishes them.
    if (timer >= 0.0)
        timer -= dt;
    if (timer > 0.0 || (!current && !enabled))
        return;
    timer = 0.5;
    // Tested with the name of the last line even when its sound has already faded out. As long as
    // the foreground holds the channel back, it asks again every 0.5 s and starts nothing.
    if (voices.SpeakerTalks(current_name)) {
        FadeCurrent();
        return;
    }
    if (IsPlaying(current.get())) {
        if (Settings.BackMute)
            FadeCurrent();
        return;
    }
    current.reset();
    current_name.clear();
    if (enabled && !Settings.BackMute) {
        // Makes as many draws as there are lines, so a channel whose files all fail, or give no
        // sound during a skip, cannot loop forever. A draw can repeat a line, so some lines may go
        // untried.
        for (std::size_t attempt = 0; attempt < lines.size(); ++attempt) {
            const BackVoiceLine line = lines[NextLine()];
            Ref<DSSound> sound;
            std::int32_t v = 0;
            if (FAILED(voices.LoadVoice(line.name, sound, v)) || !sound)
                continue;
            sound->category = kCategoryBackVoice;
            sound->SetName(line.name.c_str());
            // The line's percentage scales the speaker's: 50 with a speaker volume of 80 gives 40.
            // The cap keeps a line volume above 100 from exceeding full loudness.
            const std::int32_t m = std::min(100, line.volume * v / 100);
            // Kept with the sound so that the fade in Update can start from the line's own
            // loudness; m = 100 gives 0, no attenuation, and so 100 percent.
            sound->level_percent =
                static_cast<std::int32_t>(100.0 * DSVolumeToLinear(m * 100 - 10000));
            ScenarioVoices::ApplyVoiceVolume(*sound, m, level);
            sound->Play(false);
            current = std::move(sound);
            current_name = line.name;
            return;
        }
    }
    // No line started, or BackMute is on. After unmuting, the channel can therefore stay silent
    // for up to 5 s.
    timer = 5.0;
}

// --- ScenarioVoices -------------------------------------------------------------

ScenarioVoices::ScenarioVoices() = default;

ScenarioVoices::~ScenarioVoices() {
    Reset();
}

void ScenarioVoices::Reset() {
    StopAllVoices();
    // Destroying the players stops their sounds at once, the fading ones included.
    channels_.clear();
    foreground_volume_ = 10000;
}

bool ScenarioVoices::VoicesPlaying() {
    return std::any_of(playing_.begin(), playing_.end(),
                       [](const Ref<DSSound>& s) { return IsPlaying(s.get()); });
}

// The first entry is the earliest sound started since the last StopAllVoices, even if it has long
// ended; later voices do not count.
bool ScenarioVoices::FirstVoicePlays() {
    return !playing_.empty() && IsPlaying(playing_.front().get());
}

std::uint32_t ScenarioVoices::VoiceWait() {
    double longest = 0.0;
    for (const Ref<DSSound>& s : playing_) {
        double left = 0.0;
        if (IsPlaying(s.get()) && SUCCEEDED(s->GetRemainingTime(&left)) && std::isfinite(left))
            longest = std::max(longest, left);
    }
    // Seconds become milliseconds, 1.25 giving 1250. The cap is the largest 32-bit value, because
    // converting a larger double to the integer type is undefined.
    return static_cast<std::uint32_t>(std::min(longest * 1000.0, 4294967295.0));
}

void ScenarioVoices::StopAllVoices() {
    for (Ref<DSSound>& s : playing_)
        if (s)
            s->Stop();
    playing_.clear();
    requested_ = false;
    replay_ = false;
}

void ScenarioVoices::UpdateBackVoices(double dt) {
    for (auto& [channel, player] : channels_)
        player->Update(dt, *this);
}

VoicePort::SpeakerStyle ScenarioVoices::Speaker(std::u16string_view name) {
    // The lookup takes a terminated string, which a view does not promise, so a copy is passed.
    // The record lies in the name table and outlives that copy.
    const SpeakerName& record = FindSpeakerName(std::u16string(name).c_str());
    SpeakerStyle style;
    style.format = UsableSpeakerFormat(record);
    style.line_offset = record.indent;
    return style;
}

HRESULT ScenarioVoices::LoadVoice(std::u16string_view name, Ref<DSSound>& out,
                                  std::int32_t& volume) {
    out.reset();
    const std::u16string text(name);
    volume = GetCharacterVoiceVolume(text.c_str(), true);
    if (volume <= 0)
        return S_OK;
    const char16_t* built = CreateFileName(GetReadKindTable(), kVoiceKind, text.c_str());
    const std::u16string path = built ? built : u"";
    // While skipping, a file that exists counts as success without being decoded. A missing file
    // goes on to the load below, so its failure can still reach the caller.
    if (Scenario().Modes().skip_now && !path.empty() && FileExists(path.c_str(), nullptr, nullptr))
        return S_OK;
    const float gain = Settings.VoicePower ? 2.0f : 1.0f;
    if (g_DirectSound == nullptr)
        return E_FAIL;
    DSSound* made = nullptr;
    const HRESULT hr = DirectSound::CreateWaveBuffer(path.c_str(), &made, 128, 0, gain);
    if (FAILED(hr))
        return hr;
    out = Ref<DSSound>::adopt(made);
    return S_OK;
}

// Scales the linear amplitude of the level by v percent and adds 10000 to the attenuation to
// return to the 0..10000 scale: -2600 gives 7400. From v = 100 up the level is used unchanged, so
// a voice is not raised above it.
std::int32_t ScenarioVoices::ApplyVoiceVolume(DSSound& sound, std::int32_t v, std::int32_t level) {
    const std::int32_t full = level - 10000;
    if (v >= 100) {
        sound.SetVolume(full);
        return level;
    }
    const std::int32_t attenuation = LinearToDSVolume(DSVolumeToLinear(full) * v / 100.0);
    sound.SetVolume(attenuation);
    return attenuation + 10000;
}

bool ScenarioVoices::Play(std::u16string_view name, bool from_backlog) {
    requested_ = true;
    Ref<DSSound> sound;
    std::int32_t v = 0;
    if (FAILED(LoadVoice(name, sound, v)))
        return false;
    if (!sound)
        return true;
    // Comes after loading, so a voice that fails or has nothing to play leaves the replayed voices
    // running. It must also come before the new sound is added, or that would be stopped too.
    if (replay_)
        StopAllVoices();
    sound->category = kCategoryVoice;
    const std::u16string shown = from_backlog ? u"@@" + std::u16string(name) : std::u16string(name);
    sound->SetName(shown.c_str());
    sound->level_percent = static_cast<std::int32_t>(100.0 * DSVolumeToLinear(v * 100 - 10000));
    foreground_volume_ = ApplyVoiceVolume(*sound, v, EffectiveVoiceLevel());
    sound->Play(false);
    playing_.push_back(std::move(sound));
    return true;
}

bool ScenarioVoices::ReplayVoices(std::span<const std::u16string> names) {
    bool started = false;
    for (const std::u16string& name : names) {
        if (name.empty())
            continue;
        const std::size_t before = playing_.size();
        Play(name, true);
        started = started || playing_.size() > before;
    }
    // Set after the loop: with the flag already on, the next Play would stop the voice started
    // before it.
    if (started)
        SetReplayed();
    return started;
}

void ScenarioVoices::StopCharacterVoices(std::u16string_view name) {
    const std::int32_t row = FindCharacterVoiceRow(name);
    if (row < 0)
        return;
    // Voices are matched by table row, not by full name, so different voice files of one speaker
    // are all stopped. The stopped sounds stay in playing_.
    for (Ref<DSSound>& s : playing_) {
        if (s && FindCharacterVoiceRow(s->name) == row)
            s->Stop();
    }
}

double ScenarioVoices::GetVoiceTime(const char16_t* name) {
    // The file is loaded just to read its length, so the rules of LoadVoice apply: a speaker at
    // volume 0, or an existing file during a skip, gives 0.
    if (name) {
        Ref<DSSound> sound;
        std::int32_t v = 0;
        double seconds = 0.0;
        if (SUCCEEDED(LoadVoice(name, sound, v)) && sound)
            sound->GetLength(&seconds);
        return seconds;
    }
    double furthest = 0.0;
    for (const Ref<DSSound>& s : playing_) {
        double at = 0.0;
        if (IsPlaying(s.get()) && SUCCEEDED(s->GetCurrentPositionSeconds(&at)) && std::isfinite(at))
            furthest = std::max(furthest, at);
    }
    return furthest;
}

double ScenarioVoices::GetLongestVoiceRemaining(const char16_t*) {
    double longest = 0.0;
    for (const Ref<DSSound>& s : playing_) {
        double at = 0.0;
        double length = 0.0;
        if (!IsPlaying(s.get()) || FAILED(s->GetCurrentPositionSeconds(&at)) ||
            FAILED(s->GetLength(&length)) || !std::isfinite(at) || !std::isfinite(length))
            continue;
        longest = std::max(longest, length - at);
    }
    return longest;
}

bool ScenarioVoices::SpeakerTalks(std::u16string_view name) {
    for (const Ref<DSSound>& s : playing_) {
        if (!IsPlaying(s.get()))
            continue;
        if (s->name.empty())
            return true;
        const std::int32_t row = FindCharacterVoiceRow(s->name);
        if (row < 0 || FindCharacterVoiceRow(name) == row)
            return true;
    }
    return false;
}

bool ScenarioVoices::ScriptPlayVoice(std::u16string_view name, bool play_in_skip) {
    // Done before the replay test, so the load replay records the voice as well, though it plays
    // nothing.
    if (!GetSystemFlag(kFlagDisableRecord))
        History().BacklogAddVoice(name);
    if (Replaying())
        return true;
    for (auto& [channel, player] : channels_)
        player->timer = -std::numeric_limits<double>::min();
    bool& skip = Scenario().Modes().skip_now;
    const bool was = skip;
    // LoadVoice reads this same flag and would return no sound for an existing file. It is lowered
    // for the one call and put back afterwards.
    if (play_in_skip && was)
        skip = false;
    const bool played = Play(name);
    if (play_in_skip && was)
        skip = was;
    return played;
}

double ScenarioVoices::ScriptGetVoiceTime(const char16_t* name) {
    if (name && name[0] == u'*' && name[1] == u'\0')
        name = nullptr;
    return GetVoiceTime(name);
}

std::int32_t ScenarioVoices::ScriptGetVoiceVolume(const char16_t* name) {
    return GetCharacterVoiceVolume(name, true);
}

void ScenarioVoices::ScriptBackVoice(
    std::int32_t channel, std::span<const std::pair<std::u16string, std::int32_t>> pairs) {
    if (channel == 0)
        return;
    // A new number inserts a null player, which is filled at once because the loops over channels_
    // use the players without a test.
    std::unique_ptr<BackVoicePlayer>& player = channels_[channel];
    if (!player)
        player = std::make_unique<BackVoicePlayer>(MakeRandomId128());
    player->Clear();
    // The limit counts pairs, not lines: with twelve pairs and the second one unnamed, nine lines
    // are taken.
    for (std::size_t i = 0; i < pairs.size() && i < 10; ++i) {
        if (!pairs[i].first.empty())
            player->lines.push_back({pairs[i].first, pairs[i].second});
    }
    // The load replay fills the channel and leaves it disabled.
    if (!Replaying())
        player->enabled = !player->lines.empty();
}

void ScenarioVoices::ScriptStopBackVoice(std::int32_t channel) {
    if (channel != 0) {
        // find does not insert, so stopping an unknown channel leaves no null player in the map.
        const auto it = channels_.find(channel);
        if (it != channels_.end())
            it->second->Clear();
        return;
    }
    for (auto& [number, player] : channels_)
        player->Clear();
}

void InstallScenarioVoices() {
    static ScenarioVoices voices;
    Installed() = &voices;
    InstallPort<VoicePort>(&voices);
    ShellHooks().script.shutdown_scenario.Add([] {
        if (ScenarioVoices* v = Installed()) {
            v->StopAllVoices();
            v->Channels().clear();
        }
        SaveCharacterLastVoices();
    });
}

ScenarioVoices* InstalledScenarioVoices() {
    return Installed();
}
