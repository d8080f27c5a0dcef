/*
 * Turns a mode number into calls on the handed-in music object, which holds all the state: the
 * number that mode 0 stores there is what a later mode 2 reads back.
 */
#include "battle/screen/hud/battle_music.h"

namespace tavrin::Interface {
namespace {

constexpr double kFadeOut = 0.3;
constexpr std::int32_t kReplayStart = 2;
constexpr std::int32_t kReplayVolume = 100;

}  // namespace

void run_battle_music(battle_music_t& music, std::int32_t mode) {
    switch (mode) {
        case 0:
            // A 0 is not stored, so the number kept earlier survives.
            if (const std::int32_t number = music.music_variable(); number != 0)
                music.store_number(number);
            music.fade_volume(0, kFadeOut);
            break;
        case 1:
            music.stop();
            break;
        case 2:
            music.stop();
            if (const std::int32_t number = music.stored_number(); number != 0)
                music.play(number, kReplayStart, kReplayVolume);
            break;
        default:
            break;
    }
}

}  // namespace tavrin::Interface
