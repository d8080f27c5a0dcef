#pragma once

// Kept for the files that still name the old place; new code includes
// base/driver/suicider.h.
#include "base/driver/suicider.h"
