#pragma once

// How a field mesh's materials are drawn, as its material extension file
// (field/map/xfile_extend.h) gives it: the settings shared by the file's
// entries and by the materials of a loaded field map, the entry of one
// block of the file, the material flags and the blend modes.

#include <cstdint>
#include <string>
#include <vector>

#include "base/ref.h"
#include "device/texture/d3d_texture.h"

// The flags of a field material, as the extension file sets them.
enum MATERIAL_FLAG : std::uint32_t {
    MATERIAL_PLAIN = 0x1,         // plain material (default; cleared by pocket, clip, see-through)
    MATERIAL_POCKET = 0x2,        // stencil-masked pocket ("@poket")
    MATERIAL_CLIP = 0x4,          // stencil-masked clip ("@clip")
    MATERIAL_SEE_THROUGH = 0x8,   // see-through when it hides a model ("@trans")
    MATERIAL_WATER = 0x10,        // water surface
    MATERIAL_REFLECT = 0x20,      // mirror-reflective surface
    MATERIAL_MULTI = 0x40,        // second texture layer
    MATERIAL_BUMP = 0x80,         // bump mapped
    MATERIAL_NORMAL_MAP = 0x100,  // normal mapped
    MATERIAL_REFLECT_ONLY = 0x200,   // drawn only into the reflection
    MATERIAL_NO_REFLECT = 0x400,     // never drawn into the reflection
    MATERIAL_CUBE_MAP = 0x800,       // cube environment map
    MATERIAL_CASTER = 0x1000,        // casts shadows (default)
    MATERIAL_RECEIVER = 0x2000,      // receives shadows (default)
    MATERIAL_EFFECT_ONLY = 0x4000,   // effect-only material
    MATERIAL_NORMAL_LIGHT = 0x8000,  // normals replaced by the reversed direction of light 0
    MATERIAL_FOG_DISABLE = 0x10000,  // fog off while drawn
    MATERIAL_TRACE_1 = 0x20000,      // "@trace": three independent switches to face the camera
    MATERIAL_TRACE_2 = 0x40000,
    MATERIAL_TRACE_3 = 0x80000,
    MATERIAL_LIGHT_DISABLE = 0x100000,  // lighting off while drawn
    MATERIAL_MOVING_WATER = 0x4000000,  // water that moves
};

// The blend modes, by the number stored for each "@blend" word.
enum MATERIAL_BLEND : std::int32_t {
    BLEND_NONE = 0,
    BLEND_COPY = 1,
    BLEND_COPYA = 2,
    BLEND_COPYM = 3,
    BLEND_MASK = 4,
    BLEND_STEP = 5,
    BLEND_MULTI = 6,
    BLEND_ANTI = 7,
    BLEND_ALPHA0 = 8,
    BLEND_ALPHA = 9,
    BLEND_ALPHA2 = 10,
    BLEND_ALPHA3 = 11,
    BLEND_ADD0 = 12,
    BLEND_ADD = 13,
    BLEND_SUB = 14,
    BLEND_COUNT = 15,
};

// The word of each blend mode ("none" ... "sub"), by its number.
extern const char* const kBlendWords[BLEND_COUNT];

// The value of the unset depth and cull modes.
inline constexpr std::int32_t kMaterialModeUnset = 0x7FFFFFFF;

// The settings of one material that the file's items give; fields in the
// order of the record, with their defaults. The texture references hold one
// reference each: a copy adds references, a move takes them over.
struct SCommonMaterialExtend {
    std::int32_t z_enable = kMaterialModeUnset;  // 0 false, 1 true, 2 usew
    std::int32_t z_write = kMaterialModeUnset;   // 0 false, 1 true, 2 only
    std::int32_t cull = kMaterialModeUnset;      // 1 none, 2 cw, 3 ccw, 12 cw_ccw, 13 ccw_cw
    float z_bias = 0.0f;                         // 0 to 16
    std::u16string bump_texture;
    std::int32_t bump_strength = 255;
    std::u16string normal_map_texture;
    float normal_map_strength = 0.0f;
    std::u16string multi_texture;  // the second layer
    float multi_values[2] = {1.0f, 1.0f};
    std::int32_t scroll_mode = 0;  // the number of texture stages that scroll: 0, 1 or 2
    float scroll_values[3] = {0.0f, 0.0f, 0.0f};  // speed along u, along v, period
    std::int32_t trans_value3 = 0;
    // Kept by the field map's loading for see-through materials, never by
    // the file: the subset's bounding box (minimum x, y, z, maximum x, y, z)
    // and one word.
    float draw_box[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    std::uint32_t draw_word = 0;
    float trans_value1 = 4.0f;
    float material_alpha = 1.0f;  // the mesh material's diffuse alpha, for see-through
    float trans_value2 = 0.4f;    // the file's integer / 255
    float fade_level = 1.0f;      // kept by the renderer; 1 is opaque
    std::vector<Ref<D3DTexture>> anime_frames;  // as many slots as "@anime" asks
    float anime_cycle = 0.0f;                   // seconds for one pass through the frames
    float water_values[2] = {0.06f, 0.02f};
    std::u16string cube_map_texture;
    Ref<D3DTexture> cube_map;
};

// One block of the file: the settings, then what the block names.
struct SXFileExtendEntry : SCommonMaterialExtend {
    static constexpr std::int32_t kTexture = 1;   // a "@texture" block
    static constexpr std::int32_t kMaterial = 2;  // a "@material" block

    std::int32_t kind = kTexture;
    std::string name;  // as the file has it, in the ANSI code page
    std::int32_t blend = BLEND_COPY;
    std::int32_t layer = 0;  // the draw order, 0 to 15
    std::uint32_t flags = MATERIAL_PLAIN | MATERIAL_CASTER | MATERIAL_RECEIVER;
};
