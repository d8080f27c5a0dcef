/*
 * Keeps one global pointer to the chosen entry points, falling back to OpenGL while it is null.
 */
#include "device/gfx/backend.h"

#include "device/gfx/gl_backend.h"

namespace gfx {
namespace {

EntryPoints* installed = nullptr;

}  // namespace

EntryPoints& CurrentEntryPoints() {
    return installed ? *installed : OpenGlEntryPoints();
}

void UseEntryPoints(EntryPoints* entry_points) {
    installed = entry_points;
}

}  // namespace gfx
