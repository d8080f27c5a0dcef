#pragma once

// Creating the device owner. The owner's record and its device calls live
// with the drawing interface (device/gfx/d3d_application.h); its creation,
// reset and teardown reach every device-resource library and so sit on top
// of them.

// Builds the device layer's process-wide objects if they do not exist yet
// (device/device_globals.h), tears down any owner, then creates a new one and
// its Direct3D object, trying the 9-on-12 creation first when `prefer9On12`
// is set and the back end offers it, and falling back to the other creation.
// False, with no owner, when every attempt fails.
bool D3D_CreateDirect3D(bool prefer9On12);
