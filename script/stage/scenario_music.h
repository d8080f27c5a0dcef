#pragma once

// The scenario's background music, sound effects and movies: one music
// track at a time, known by its number in the script variable "MusicNo" and
// played by the music window through its messages; sounds played once or
// looped under a name; and the movie command, which plays nothing.
//
// While the scenario replays (the load replay, a skip to the next choice)
// the music commands only remember the last request and sounds played once
// are dropped; the end of the replay carries the request out and starts the
// looped sounds again (RestoreAfterReplay).
//
// Runs on the user-interface thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/ref.h"
#include "platform/win32_types.h"

class DSSound;

// The music window as the scenario drives it. The program's sink is the
// shell's "MUSIC" window (device/sound/music_player.h); tests record.
class ScenarioMusicSink {
public:
    virtual ~ScenarioMusicSink() = default;
    virtual bool Exists() = 0;
    virtual bool Playing() = 0;
    // 1: the window takes a file name; 2: it takes the track number.
    virtual std::int32_t Mode() = 0;
    virtual LRESULT Send(std::uint32_t message, WPARAM wparam, LPARAM lparam) = 0;
    // The fade of timer 2 towards `target` (0..10000).
    virtual void StartFade(std::uint32_t milliseconds, std::int32_t target) = 0;
    virtual void KillFade() = 0;
    // Stops the music (no fade).
    virtual void Stop() = 0;
};

// The remembered music request of a replay.
struct MusicRequest {
    std::int32_t number = 0;
    std::int32_t start = 0;
    std::int32_t volume = 100;
};

// A looped scenario sound.
struct LoopingSound {
    std::int32_t volume = 100;  // 0..100
    std::int32_t flag = 1;
    std::u16string name;
    std::u16string file;
    Ref<DSSound> sound;
};

class ScenarioMusic {
public:
    // `sink` null: the shell's music window.
    explicit ScenarioMusic(std::unique_ptr<ScenarioMusicSink> sink = nullptr);
    ~ScenarioMusic();

    // `_playmusic`: plays track `number` (0 stops) with the window's start
    // parameter `start` at `volume` percent of the music level. The number
    // already playing does nothing unless the restart flag was set.
    void PlayScenarioMusic(std::int32_t number, std::int32_t start, std::int32_t volume);
    // `_stopmusic`.
    void StopScenarioMusic();
    // `_volume`: fades the music to `volume` percent over `seconds` (at once
    // while skipping).
    void FadeMusicVolume(std::int32_t volume, double seconds);
    // `_playsound`: `loop` 1 loops, 0 plays once, negative loops when a name
    // is given. The sound's error code when its file cannot be loaded.
    HRESULT PlaySound(std::u16string_view file, std::u16string_view name, std::int32_t volume,
                      std::int32_t loop);
    // `_stopsound`: "" stops every scenario sound; a name stops that sound.
    void StopSound(std::u16string_view name);
    // Stops and deletes every sound `_playsound` started (their fade timers
    // go with them) and forgets the looped ones.
    void StopScenarioSounds();
    // `_playmovie`: the face and every layer go; no movie plays. False.
    bool PlayMovie(std::u16string_view file);

    // A game was loaded: the next start plays even the number that plays.
    void SetRestart() { restart_ = true; }
    bool Restart() const { return restart_; }
    const MusicRequest& Remembered() const { return remembered_; }
    const std::vector<LoopingSound>& Loops() const { return loops_; }
    // The music level last sent (0..10000).
    std::int32_t MusicVolume() const { return music_volume_; }
    // The file name last handed to the window ("" when the track's file
    // does not exist).
    const std::u16string& NameBuffer() const { return name_buffer_; }
    // The end of a replay: the remembered request runs with the normal
    // rules (number 0 stops the music) and the looped sounds start again.
    void RestoreAfterReplay();
    // Its two halves: the remembered request carried out (number 0 stops
    // the music), and the looped sounds copied, every scenario sound
    // stopped and the copies played again looped.
    void PlayRemembered();
    void RestartLoops();
    // The start of a replay: no music request remembered.
    void ForgetRemembered() { remembered_ = MusicRequest{}; }
    // Remembers `request` as if a replay had asked for it.
    void Remember(const MusicRequest& request) { remembered_ = request; }

private:
    std::unique_ptr<ScenarioMusicSink> sink_;
    MusicRequest remembered_;
    std::vector<LoopingSound> loops_;
    bool restart_ = false;
    std::int32_t music_volume_ = 0;
    std::u16string name_buffer_;  // at most 32767 characters (the 64 KB buffer)
};

// The scenario's music object, made by InstallScenarioMusic.
void InstallScenarioMusic();
ScenarioMusic* InstalledScenarioMusic();
// Makes `music` the scenario's music object (null: none); the caller keeps
// it alive while it is set. For tests.
void SetScenarioMusicForTesting(ScenarioMusic* music);
