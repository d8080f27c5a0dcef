#pragma once

// The device layer's process-wide objects (registries, locks and caches) are
// built during static initialisation, before the program's main function,
// and destroyed after it returns in the reverse order:
//
//   battle-text lock, font state (its lock, font list, user icon, glyph
//   tables, rasteriser state and lock), image decoders, D3DResourceLock,
//   effect set, surface set, plane list, texture set and name registry,
//   device-callback list, image cache (its byte budget computed from the
//   physical memory), model lock and lists, skinning lock and workers,
//   input lock and maps, sound lock and sound cache.
//
// The device objects themselves are released by the owner's teardown
// (~D3DApplication) before the process exits. What runs at exit, before any
// of the objects above is destroyed, is `D3D_ReleaseGlobals`: the image
// cache is cleared, the image decoders let go, the user icon drops its
// texture and the text rasteriser shuts down. When main is left without the
// teardown, the registered device objects stay unreleased; only the
// containers' storage is freed.

// Builds every object of the list above that does not exist yet, and
// registers the exit step once. Runs during static initialisation; calling
// it again is harmless.
void D3D_InitGlobals();

// The exit step described above; safe to run more than once.
void D3D_ReleaseGlobals();

// The first 32-bit unsigned field of a counter record as a byte size
// ("1.50MB"), in a work buffer; the update download's progress text.
const char* D3D_FormatCounterBytes(const void* counter);
