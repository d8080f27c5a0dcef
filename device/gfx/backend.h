#pragma once

// Where the device layer gets its Direct3D object from: the entry points of
// the drawing back end in use. The OpenGL back end serves by default; tests
// install a recorder (device/recording.h) for the time they run.

#include <cstdint>

#include "platform/win32_types.h"

namespace gfx {

class Direct3D;

class EntryPoints {
public:
    virtual ~EntryPoints() = default;

    // The ordinary creation; a null object with a success code is possible
    // and counts as a failure for the caller.
    virtual HRESULT Create9Ex(std::uint32_t sdk_version, Direct3D** out) = 0;
    // Whether the 9-on-12 creation exists at all.
    virtual bool Offers9On12() = 0;
    virtual HRESULT Create9On12Ex(std::uint32_t sdk_version, bool enable_9on12, Direct3D** out) = 0;
};

// The entry points in use. Not thread-safe: install before devices are made.
EntryPoints& CurrentEntryPoints();
// Installs `entry_points` (kept by the caller, which must outlive its use);
// null restores the OpenGL back end.
void UseEntryPoints(EntryPoints* entry_points);

}  // namespace gfx
