#pragma once

// The battle music node's three modes over the music and the dungeon record
// they reach (handed in: the program's are the scenario's music and the
// battle's game data).

#include <cstdint>

namespace tavrin::Interface {

class battle_music_t {
public:
    virtual ~battle_music_t() = default;
    // The script variable "MusicNo": the number of the music playing.
    virtual std::int32_t music_variable() = 0;
    // The dungeon record (made when absent and loaded, its saved form
    // dropped) keeps `number` as its music number.
    virtual void store_number(std::int32_t number) = 0;
    // The dungeon record's music number; 0 without a record.
    virtual std::int32_t stored_number() = 0;
    // Fades the music to `volume` percent over `seconds`.
    virtual void fade_volume(std::int32_t volume, double seconds) = 0;
    virtual void stop() = 0;
    // Plays music `number` with the player's start parameter `start` at
    // `volume` percent.
    virtual void play(std::int32_t number, std::int32_t start, std::int32_t volume) = 0;
};

// Mode 0 keeps the music playing now ("MusicNo", when not 0) in the dungeon
// record and fades the music out over 0.3 s; 1 stops the music; 2 stops it
// and plays the kept number again (start 2, volume 100) when one is kept.
// Other modes do nothing.
void run_battle_music(battle_music_t& music, std::int32_t mode);

}  // namespace tavrin::Interface
