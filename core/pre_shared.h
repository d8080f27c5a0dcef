#pragma once

// Kept for the files that still name the old place; new code includes
// base/driver/pre_shared.h.
#include "base/driver/pre_shared.h"
