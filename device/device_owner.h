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

// The device layer's locks, always taken in this order: a thread that holds
// one of them waits only for those further down the list.
//   1. the skinning lock (D3D_SkinningLock): the job queue; a worker drops
//      its reference to a model under it, which may free the model;
//   2. the model lock (D3D_ModelLock): the model registries; loading,
//      skinning and freeing models make and release textures under it;
//   3. the font lock (D3D_FontLock): the font lists and the default icon
//      sheet; glyph pages and icon textures are made and released under it;
//   4. D3DResourceLock: the owner, the texture, plane, effect and surface
//      registries and every resource's reference count.
// The skinning workers are stopped with none of these held (a worker may be
// waiting for the model lock). The reset, the video-memory report and the
// teardown hold the model, font and resource locks, in this order, for
// their whole walk over the registries.
class D3DDeviceLocks {
public:
    D3DDeviceLocks();
    ~D3DDeviceLocks();
    D3DDeviceLocks(const D3DDeviceLocks&) = delete;
    D3DDeviceLocks& operator=(const D3DDeviceLocks&) = delete;
};
