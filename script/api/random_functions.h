#pragma once

// Random numbers and lots as script functions: integers and floats drawn
// from the process-wide xorshift128 state (integers through RandomRange over
// 0 to 2147483647, floats through RandomFloatRange), never the presentation's
// own generators, and weighted drawing from one process-wide list of lots
// {value, weight} in insertion order. The list is kept until _clearlot; it
// is not saved and not cleared when a scenario starts.

namespace tavrin::api {

class binding_call_t;

// _random(a, b): a = b gives 0 for 0, else draw % a (the remainder with the
// dividend's sign: 0 to |a| - 1); otherwise a value from min(a, b) to
// max(a, b).
void random_body(binding_call_t& call);
// _frandom(a, b): a = b gives a x u, u one RandomFloatRange draw over
// [0, 1); otherwise one draw between min(a, b) and max(a, b).
void frandom_body(binding_call_t& call);

void clearlot_body(binding_call_t& call);
void setlot_body(binding_call_t& call);
// The sum of the weights.
void totallot_body(binding_call_t& call);
// The value of the lot the draw falls on, entries of weight 0 passed over;
// -1 for an empty list, a sum of 0 or less, or no choice.
void getlot_body(binding_call_t& call);

}  // namespace tavrin::api
