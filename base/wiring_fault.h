#pragma once

// Faults in how the program's parts are put together: a second filler of a
// hook or port that only one part may fill (it would replace the first
// without a word). Logged as an error line, copied to stderr, and fatal in a
// debug build, so that tests and developers meet the fault at once; a
// release build logs it and goes on with the second filler.

#include <string_view>

void ReportWiringFault(std::u16string_view what);
