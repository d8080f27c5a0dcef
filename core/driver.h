#pragma once

// Kept for the files that still name the old place; new code includes
// base/driver/driver.h.
#include "base/driver/driver.h"
