#pragma once

// Script values kept in the settings store and the clock: _getregistry and
// _setregistry read and write 32-bit values of the section "Main" (the same
// section as "main": names ignore case), a nil name standing for the
// section's unnamed value; GetTimer gives the high-resolution clock.

namespace tavrin::api {

class binding_call_t;

// The stored value as a signed 32-bit integer; 0 when it is absent or larger
// than 4 bytes.
void getregistry_body(binding_call_t& call);
// Stores the integer as a 4-byte REG_DWORD.
void setregistry_body(binding_call_t& call);
// Seconds since the clock's first use.
void get_timer_body(binding_call_t& call);

}  // namespace tavrin::api
