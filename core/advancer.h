#pragma once

// Kept for the files that still name the old place; new code includes
// base/driver/advancer.h.
#include "base/driver/advancer.h"
