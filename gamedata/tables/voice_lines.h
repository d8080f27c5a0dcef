#pragma once

// Battle voice lines: a unit, a sub-key and an event name a row of the voice
// table "btVoice"; the row names a base voice and up to two variants, one of
// which is chosen by chance and played by name (device/sound/voice_play.h
// plays them).
//
// Row names beginning with '*' play from the sound folder without the '*';
// others from the voice folder.
//
// The voice table loads on first use and again after the new-game reset; the
// event priority table is built from it once per reset. Used from the
// user-interface thread.

#include <cstdint>
#include <string>
#include <vector>

#include "base/ports.h"
#include "tlib/fld_record.h"
#include "tlib/fld_table.h"

namespace tavrin::Xorshift {
template <int Bits>
class xorshift_t;
}

namespace tavrin::sound {

// A voice request.
struct voice_t {
    std::int32_t unit_id = 0;  // the low 16 bits count
    std::int32_t sub_key = 0;  // the low 8 bits count; 0 in battle
    std::int32_t event = 0;    // the low 8 bits count (0..127)

    // unit id | sub-key << 16 | event << 24.
    std::uint32_t key() const noexcept;
    // The request of a key: unit id sign-extended from 16 bits, sub-key and
    // event from 8 bits.
    static voice_t from_key(std::uint32_t key) noexcept;

    friend bool operator==(const voice_t&, const voice_t&) = default;
};

// The 80-byte record of "btVoice":
//    0  u32  key (voice_t::key)
//    4  i16  priority: in rows of unit id 0, the priority of the row's event
//    6  u8   flags: bit 0 = remember the voice (GetCharacterVoiceVolume)
//    8  22   base name: UTF-16, at most 10 characters and a zero
//   30  i16  volume percent
//   32  24   first variant name, UTF-16, zero-terminated
//   56  24   second variant name
struct voiceinf_t : fld::record_bytes_t<80> {
    std::uint32_t key() const noexcept { return u32_at(0); }
    std::int16_t priority() const noexcept;
    std::uint8_t flags() const noexcept { return bytes[6]; }
    std::int16_t volume_percent() const noexcept;
    // The names, read up to their zero or the end of their field. Variant 0
    // is the base name, 1 and 2 the variants; others are empty.
    std::u16string name(int variant) const;

    // By key, unsigned, ascending.
    struct fld_less {
        bool operator()(const voiceinf_t& a, const voiceinf_t& b) const noexcept {
            return a.key() < b.key();
        }
    };
};
static_assert(sizeof(voiceinf_t) == 80);

using voice_table_t = fld_t<voiceinf_t, voiceinf_t::fld_less, fld_detail::no_operate>;

// The process-wide voice table "btVoice".
voice_table_t& voice_table();

// The generator of every voice choice; seeded at start-up.
Xorshift::xorshift_t<32>& voice_random();

// The row of `key` (the table loaded first); null when there is none.
const voiceinf_t* find_voiceinf(std::uint32_t key);

// Puts several rows in the order they are tried: shuffled with the voice
// generator (each position from the second on swapped with one drawn from
// those up to it), then stably sorted by the priority of their events
// (ascending; an event without one has 0). The priority table is built from
// the voice table when it is empty.
void order_by_priority(std::vector<const voiceinf_t*>& rows);

// The sound layer's half of the new-game reset: empties its sound-buffer
// cache under the cache lock. The sound layer installs it as a resident port
// (base/ports.h) where the cache is defined (device/sound/sound_by_name.cpp),
// so a program that has no cache has nothing to empty.
class sound_cache_port_t {
public:
    static constexpr PortId kPortId = PortId::kSoundCache;
    static sound_cache_port_t& Plain();

    virtual ~sound_cache_port_t() = default;
    virtual void reset_cache() = 0;
};

// The new-game reset: empties the sound cache (through the installed
// reset) and the event priority table and marks the voice table for
// reloading.
void reset();

// The event priority table as built (empty before its first use). For tests.
std::vector<std::int32_t> event_priorities();

}  // namespace tavrin::sound
