#pragma once

// The sound effects (SE) of effects, the battle presentation and the other
// modes, played by key (the file name under "sound\") at a percentage of
// the SE level scaled by the SE percent of the effect that is updating,
// either at once or after a delay. A repeat guard keeps one key from
// starting twice within 0.05 s of effect time, so that many effects spawned
// in one frame do not stack the same sound.
//
// User-interface thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "effect/runtime/effect.h"

namespace tavrin::effect {

// Plays the SE of `key`:
//  1. delay > 0: a CSoundEffect waits out the delay in the registry and
//     plays then; true.
//  2. Otherwise, when the repeat guard refuses the key (CheckSERepeat, which
//     enters it), or the SE level is 0, or the runtime's SE percent is 0:
//     nothing plays; true.
//  3. level = SE level × (volumePercent × SE percent / 100) / 100 in integers
//     with truncating division, kept within 0..10000.
//  4. The file "sound\KEY" (kind 8, ".ogg", else ".wav") plays once at the
//     attenuation level - 10000 with the buffer flags 0xC0 (pan and volume
//     control) and the factor 1.0; whether that succeeded.
bool PlaySE(runtime_t& runtime, std::u16string_view key, std::int32_t volumePercent, double delay);

// Plays the file "sound\KEY" once at the SE level, without the repeat
// guard and the SE percent (a mode's own sound, not an effect's); whether
// that succeeded. The SE listener hears it with the percent 100.
bool PlaySEFile(runtime_t& runtime, std::u16string_view key);

// False when the key is in the repeat guard; otherwise enters it for 0.05 s
// and answers true.
bool CheckSERepeat(runtime_t& runtime, std::u16string_view key);

// Every guard entry loses dt seconds; entries at or below 0 leave. The frame
// update runs it when its dt is not 0, so a key once played is refused while
// effect time stands still.
void AgeSERepeatGuard(runtime_t& runtime, double dt);

// A delayed SE: an effect of category 16 (update group 2 inside the spawn
// scope, else 1; draw mask 1; registered in the most recently freed slot)
// whose time starts at minus the delay, so that the registry's start delay
// does the waiting. Its one update plays the key when the repeat guard
// allows and the SE level is not 0, at its own percent and the SE percent
// it was made with; then it ends. Made by PlaySE.
class CSoundEffect final : public CEffect {
public:
    CSoundEffect(runtime_t& runtime, std::u16string_view key, std::int32_t volumePercent,
                 double delay);
    bool Update(double dt) override;

    const std::u16string& key() const { return key_; }
    std::int32_t volume_percent() const { return volume_percent_; }

private:
    std::u16string key_;
    std::int32_t volume_percent_;
    double delay_;
};

}  // namespace tavrin::effect
