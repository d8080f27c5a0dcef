#pragma once

// Kept for the files that still name the old place; new code includes
// base/driver/ptr_container.h.
#include "base/driver/ptr_container.h"
