/*
 * Carries out the scenario's music, sound and movie commands. Music goes to the window through
 * sink_, with the track number kept in the script variable MusicNo; looped sounds are kept in
 * loops_ with what is needed to play them again. During a replay the music commands change just
 * remembered_ and MusicNo. RestoreAfterReplay must therefore run once Replaying() is false, or the
 * request would merely be remembered again.
 */
#include "script/stage/scenario_music.h"

#include <algorithm>

#include "app/settings.h"
#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "device/sound/direct_sound.h"
#include "device/sound/ds_sound.h"
#include "device/sound/music_player.h"
#include "device/sound/sound_levels.h"
#include "gamedata/common/script_variables.h"
#include "script/layers/scenario_layers.h"
#include "script/stage/scenario_stands.h"
#include "script/state/choice_port.h"
#include "script/state/dialog_port.h"
#include "script/state/scenario_state.h"

namespace {

constexpr std::int32_t kMusicKind = 1;  // "music\bgm%02da", ".wav"
constexpr std::int32_t kMovieKind = 2;  // "movie\%s", ".avi"
constexpr std::int32_t kSoundKind = 8;  // "sound\%s", ".ogg" then ".wav"
constexpr std::size_t kNameBufferChars = 65536 / sizeof(char16_t) - 1;
constexpr std::uint32_t kMusicResume = WM_USER + 2;  // wParam 0
constexpr std::uint32_t kMusicVolume = WM_USER + 3;  // wParam 0..10000

bool Replaying() {
    return Choices().Replaying();
}

// The shell's music window.
class WindowSink final : public ScenarioMusicSink {
public:
    bool Exists() override { return GetMusicWindow() != nullptr; }
    bool Playing() override {
        MusicWindow* w = GetMusicWindow();
        return w && w->Running() && !w->Paused();
    }
    std::int32_t Mode() override { return 1; }
    LRESULT Send(std::uint32_t message, WPARAM wparam, LPARAM lparam) override {
        MusicWindow* w = GetMusicWindow();
        return w ? w->Send(message, wparam, lparam) : 0;
    }
    void StartFade(std::uint32_t milliseconds, std::int32_t target) override {
        StartMusicFade(milliseconds, target);
    }
    void KillFade() override {
        if (MusicWindow* w = GetMusicWindow())
            w->CancelFade();
    }
    void Stop() override { StopMusic(); }
};

ScenarioMusic*& Installed() {
    static ScenarioMusic* music = nullptr;
    return music;
}

}  // namespace

ScenarioMusic::ScenarioMusic(std::unique_ptr<ScenarioMusicSink> sink)
    : sink_(sink ? std::move(sink) : std::make_unique<WindowSink>()) {}

ScenarioMusic::~ScenarioMusic() = default;

void ScenarioMusic::PlayScenarioMusic(std::int32_t number, std::int32_t start,
                                      std::int32_t volume) {
    const bool replaying = Replaying();
    const bool restart = restart_;
    // A replay leaves restart_ set, so that the remembered request can get past the same-number
    // test afterwards, although the replay has already put its number in MusicNo. A request
    // outside a replay uses the flag up, even a stop.
    if (!replaying)
        restart_ = false;
    if (number != 0 && number == GetScriptVar("MusicNo") && !restart)
        return;
    if (replaying) {
        remembered_ = {number, start, volume};
        SetScriptVar("MusicNo", number);
        return;
    }
    if (number == 0) {
        sink_->Stop();
        SetScriptVar("MusicNo", 0);
        return;
    }
    SetScriptVar("MusicNo", number);
    sink_->Stop();
    const char16_t* path = CreateFileName(GetReadKindTable(), kMusicKind, number);
    const bool exists = path && *path && FileExists(path, nullptr, nullptr);
    // A missing file gives an empty name, but the start message still goes out and MusicNo keeps
    // the number. The window is handed the address of this text, so it is held in a member that
    // outlives the call.
    name_buffer_ = exists ? std::u16string(path).substr(0, kNameBufferChars) : std::u16string();
    if (sink_->Exists()) {
        if (sink_->Playing())
            sink_->Send(MUSIC_STOP, 0, 0);
        sink_->KillFade();
        const LPARAM what = sink_->Mode() == 2 ? static_cast<LPARAM>(number)
                                               : reinterpret_cast<LPARAM>(name_buffer_.c_str());
        sink_->Send(MUSIC_START, static_cast<WPARAM>(start), what);
        // At volume 50 and a music level of 8000 this gives 50 * 8000 / 100 = 4000. A negative
        // result is kept here but sent as 0, since the unsigned WPARAM would turn it into a huge
        // value.
        music_volume_ = volume * GetMasteredMusicVolume() / 100;
        sink_->Send(kMusicVolume, static_cast<WPARAM>(std::max(0, music_volume_)), 0);
        sink_->Send(kMusicResume, 0, 0);
    }
    Dialogs().RefreshVariableDialog();
}

void ScenarioMusic::StopScenarioMusic() {
    if (Replaying()) {
        remembered_.number = 0;
        SetScriptVar("MusicNo", 0);
        return;
    }
    sink_->Stop();
    SetScriptVar("MusicNo", 0);
    Dialogs().RefreshVariableDialog();
}

void ScenarioMusic::FadeMusicVolume(std::int32_t volume, double seconds) {
    if (Replaying()) {
        remembered_.volume = volume;
        return;
    }
    const std::int32_t target = volume * GetMasteredMusicVolume() / 100;
    // Skipping makes the fade immediate. Otherwise 2.5 seconds become 2500 ms, and the upper bound
    // of 4.0e9 keeps the value within 32 unsigned bits for the cast below.
    const double ms = Scenario().Modes().skip_now ? 0.0 : std::clamp(seconds * 1000.0, 0.0, 4.0e9);
    sink_->StartFade(static_cast<std::uint32_t>(ms), target);
}

HRESULT ScenarioMusic::PlaySound(std::u16string_view file, std::u16string_view name,
                                 std::int32_t volume, std::int32_t loop) {
    const std::int32_t effect = ApplyMasterVolume(EffectVolumeLevel);
    // A muted one-shot is dropped here, while a looped sound is still made and recorded in loops_.
    if (loop == 0 && effect < 1)
        return S_OK;
    // A new sound replaces the one of the same name. The empty name has to be kept out, because
    // StopSound would take it as a request to stop every scenario sound.
    if (!name.empty() && DSSound::FindByName(std::u16string(name).c_str()))
        StopSound(name);
    if (loop < 0)
        loop = name.empty() ? 0 : 1;
    // The same-named sound has already been stopped at this point, so a one-shot dropped in a
    // replay still ends a loop it would have replaced.
    if (Replaying() && loop != 1)
        return S_OK;
    const std::u16string file_text(file);
    const char16_t* built = CreateFileName(GetReadKindTable(), kSoundKind, file_text.c_str());
    const std::u16string path = built ? built : u"";
    if (g_DirectSound == nullptr)
        return S_OK;
    DSSound* made = nullptr;
    const HRESULT hr = DirectSound::CreateWaveBuffer(path.c_str(), &made, 128, 0, 1.0f);
    if (FAILED(hr) || made == nullptr)
        return FAILED(hr) ? hr : E_FAIL;
    Ref<DSSound> sound = Ref<DSSound>::adopt(made);
    sound->scenario_sound = true;
    sound->category = 1;
    sound->SetName(std::u16string(name).c_str());
    // Volume 50 at effect level 8000 gives 4000 - 10000 = -6000; full volume at level 10000 gives
    // 0, no attenuation.
    sound->SetVolume(volume * effect / 100 - 10000);
    if (loop != 1) {
        // detach gives up the reference without releasing it. Nothing is recorded in loops_, so
        // RestartLoops will not bring this sound back.
        sound.detach()->PlayAndDelete();
        return S_OK;
    }
    sound->Play(true);
    loops_.push_back({volume, 1, std::u16string(name), file_text, std::move(sound)});
    return S_OK;
}

void ScenarioMusic::StopScenarioSounds() {
    // Destroying a sound ends it whatever holds it, so the loop records give
    // up their references first.
    for (LoopingSound& loop : loops_)
        static_cast<void>(loop.sound.detach());
    loops_.clear();
    if (g_DirectSound == nullptr)
        return;
    CCriticalSectionScope scope(DSSoundLock);
    // Walking a copy keeps the loop valid even if Destroy takes the sound out of the list.
    const std::vector<DSSound*> sounds = g_DirectSound->sounds;
    for (DSSound* sound : sounds)
        if (sound->scenario_sound)
            sound->Destroy();
}

void ScenarioMusic::StopSound(std::u16string_view name) {
    if (name.empty()) {
        StopScenarioSounds();
        return;
    }
    DSSound* sound = DSSound::FindByName(std::u16string(name).c_str());
    if (!sound)
        return;
    sound->Stop();
    std::erase_if(loops_, [sound](const LoopingSound& l) { return l.sound.get() == sound; });
}

bool ScenarioMusic::PlayMovie(std::u16string_view file) {
    SetFace(nullptr);
    RemoveLayers(nullptr);
    if (!Replaying() && !Settings.MovieSkip) {
        // The path is formed; this program plays no movies.
        static_cast<void>(
            CreateFileName(GetReadKindTable(), kMovieKind, std::u16string(file).c_str()));
    }
    return false;
}

void ScenarioMusic::RestoreAfterReplay() {
    PlayRemembered();
    RestartLoops();
}

void ScenarioMusic::PlayRemembered() {
    const MusicRequest request = remembered_;
    if (request.number == 0)
        StopScenarioMusic();
    else
        PlayScenarioMusic(request.number, request.start, request.volume);
}

// The descriptions are copied first because StopScenarioSounds empties loops_ and each successful
// PlaySound appends to it again. A sound that cannot be loaded this time therefore drops out of
// the list.
void ScenarioMusic::RestartLoops() {
    // The copies hold no sound: stopping destroys the sounds themselves.
    std::vector<LoopingSound> loops;
    for (const LoopingSound& loop : loops_)
        loops.push_back({loop.volume, loop.flag, loop.name, loop.file, {}});
    StopScenarioSounds();
    for (const LoopingSound& loop : loops)
        PlaySound(loop.file, loop.name, loop.volume, 1);
}

void InstallScenarioMusic() {
    static ScenarioMusic music;
    Installed() = &music;
}

void SetScenarioMusicForTesting(ScenarioMusic* music) {
    Installed() = music;
}

ScenarioMusic* InstalledScenarioMusic() {
    return Installed();
}
