#pragma once

// Effect textures and meshes: loaded by name from the effect folders of the
// data files, shared through the device layer's reference-counted caches,
// and kept by an effect in a CResourceHolder that lets them go when the
// effect ends. Effect textures load smaller when the runtime's texture
// reduction level asks for it, and their pixel format follows the display
// format.
//
//   Ref<D3DTexture> fire;
//   LoadEffectTexture(runtime, fire, u"fire_00");   // bmp\effect\fire_00.png
//
// User-interface thread only.

#include <cstdint>
#include <span>
#include <vector>

#include "base/ref.h"
#include "device/gfx/d3d_constants.h"

class D3DObject;
class D3DTexture;

namespace tavrin::effect {

class CBillboard;
class runtime_t;

// The file kinds of effect data: textures "bmp\effect\%s" ".png", meshes
// "mesh\obj\%s" ".x", then "mesh\enemy\%s" ".x".
inline constexpr std::int32_t kEffectTextureKind = 19;
inline constexpr std::int32_t kEffectMeshKind = 24;
inline constexpr std::int32_t kEnemyMeshKind = 25;

// The divisor of an effect load at reduction `level`: max(1, truncate(2 to
// the power of the level)).
std::int32_t EffectTextureDivisor(std::int32_t level);

// A name that neither begins with a backslash nor has a colon as its second
// character becomes the path of kind 19 (the runtime's file kinds); a
// texture already registered under the path is shared (one reference more);
// otherwise it is loaded with the texture size divisor of the runtime's
// reduction level set for the call only. False, with `out` left alone, when
// there is no name or file kinds, or the load fails.
bool LoadEffectTexture(runtime_t& runtime, Ref<D3DTexture>& out, const char16_t* name);

// The format an effect texture should be made in on a display of
// `display` for an image of format `image`: 32-bit displays widen
// 10-bit, 16-bit-per-channel and palette images to A8R8G8B8; 16-bit
// displays take R5G6B5 for images without alpha, A4R4G4B4 for images with
// alpha and A1R5G5B5 for P8; other displays widen palette images to
// A8R8G8B8. Every other pair gives the image format.
D3DFORMAT MapEffectTextureFormat(D3DFORMAT display, D3DFORMAT image);
// The format of the image file held in `bytes` (the image loader's header
// sniffer), mapped for `display`; 0 when the bytes are no image.
D3DFORMAT EffectTextureFormatOf(std::span<const std::uint8_t> bytes, D3DFORMAT display);
// Reads the first 2048 bytes of the file (the language placeholder
// resolved), and the whole file when they tell no format; maps the format
// for the display format of the runtime's device. 0 when the file cannot
// be read.
D3DFORMAT GetEffectTextureFormat(runtime_t& runtime, const char16_t* path);

// With a key, an object already loaded under the key is shared (one
// reference more). Otherwise the path is kind 24 of `file`, or kind 25 when
// that file does not exist; it is loaded with the reduction divisor set for
// the call and, with a key, named after it so later loads share it. False,
// with `out` null, when the load fails.
bool LoadEffectMesh(runtime_t& runtime, D3DObject*& out, const char16_t* file, const char16_t* key);
// One reference less (the object is destroyed at zero); `mesh` becomes
// null. Nothing for null.
void ReleaseEffectMesh(D3DObject*& mesh);

// What an effect holds: every entry holds one reference, dropped by
// ReleaseAll and at the end.
class CResourceHolder {
public:
    CResourceHolder() = default;
    ~CResourceHolder();
    CResourceHolder(const CResourceHolder&) = delete;
    CResourceHolder& operator=(const CResourceHolder&) = delete;

    // Takes over one reference to each.
    void AddTexture(D3DTexture* texture);
    void AddMesh(D3DObject* mesh);
    // Every texture and mesh loses its reference; both lists are emptied.
    void ReleaseAll();

    std::vector<D3DTexture*> textures;
    std::vector<D3DObject*> meshes;
};

// CBillboard::Register, then LoadEffectTexture of `name` into its texture
// (a texture that does not load leaves it untextured). The billboard, or
// null when it did not register.
CBillboard* RegisterBillboardWithTexture(const char16_t* name, CBillboard* billboard);

}  // namespace tavrin::effect
