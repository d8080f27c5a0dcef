#pragma once

// Numbers of the field's text formats, read from the leading characters of
// a token as the C library's atoi and atof read them: "12abc" is 12 and
// "1.5x" is 1.5, which stored files rely on.

#include <cstdint>

namespace tavrin::field {

// Optional white space, an optional sign and decimal digits, stopping at the
// first other character; no digits give 0. Beyond the 32-bit range the value
// saturates at INT32_MIN or INT32_MAX, where atoi's overflow is undefined.
std::int32_t TextToInt(const char* token);

// The decimal real number at the start of `token`, read in the "C" locale
// whatever locale the process has (no number gives 0; a value beyond the
// double range gives +-HUGE_VAL).
double TextToReal(const char* token);

// `value` narrowed to float as the hardware does: values beyond the float
// range become +-infinity, NaN stays NaN, the rest round to nearest.
float RealToFloat(double value);

// TextToReal narrowed by RealToFloat: the real arguments of the formats.
float TextToFloat(const char* token);

}  // namespace tavrin::field
