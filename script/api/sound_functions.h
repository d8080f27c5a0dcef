#pragma once

// Music, sound effects and voices as script functions: `_playmusic`,
// `_stopmusic`, `_volume`, `_playsound`, `_stopsound`, `_fadesound`, the
// foreground voices (`_playvoice`, `_stopvoice`, `_getvoicetime`,
// `_is_onceplayvoice`, `_getvoicevolume`, `_fadevoice`) and the background
// voice channels (`_backvoice`, `_stopbackvoice`).

#include <cstdint>

namespace tavrin::api {

class binding_call_t;

void playmusic_body(binding_call_t& call);
void stopmusic_body(binding_call_t& call);
void playsound_body(binding_call_t& call);
void stopsound_body(binding_call_t& call);
void fadesound_body(binding_call_t& call);
void volume_body(binding_call_t& call);
void playvoice_body(binding_call_t& call);
void stopvoice_body(binding_call_t& call);
void getvoicetime_body(binding_call_t& call);
void is_onceplayvoice_body(binding_call_t& call);
void getvoicevolume_body(binding_call_t& call);
void fadevoice_body(binding_call_t& call);
void backvoice_body(binding_call_t& call);
void stopbackvoice_body(binding_call_t& call);

// The attenuation (-10000..0) of `percent` of `level` (0..10000), in 64-bit
// arithmetic so that no volume overflows.
std::int32_t scaled_attenuation(std::int32_t percent, std::int32_t level);
// A fade's length in milliseconds: negative or NaN seconds fade at once,
// lengths beyond the unsigned range are capped.
std::uint32_t fade_milliseconds(double seconds);

}  // namespace tavrin::api
