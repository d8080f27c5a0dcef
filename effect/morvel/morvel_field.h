#pragma once

// The field map object: the maps of a field scene and its rendering. Its
// update steps the field's models and the effect registry; its render draws
// the field's scene through the field port with this object's pass
// callback, which draws the effect layers and the scene's objects inside
// the field's passes.
//
// User-interface thread only.

#include <cstdint>
#include <vector>

#include "base/math/d3dx_math.h"
#include "base/ref.h"
#include "core/field_port.h"
#include "effect/morvel/morvel_object.h"
#include "platform/win32_types.h"

class CModel;

namespace tavrin::morvel {

// Pass flags that skip a pass of the field (shadow casting and receiving).
inline constexpr std::uint32_t kSkippedPasses = 0x30000000u;
// The alpha reference that parts opaque objects from translucent ones in
// pass 9.
inline constexpr std::uint32_t kOpaqueAlpha = 96;

class CFieldObj : public CObject {
public:
    struct map_t {
        Ref<::CFieldMap> map;
        Ref<CModel> model;
    };

    explicit CFieldObj(world_t& world, const char* class_name = "morvel::CFieldObj");

    // Releases every map.
    void Unload() override;
    // Loads the mesh `name` (relative names through the mesh kind) as the
    // first map, textures reduced by "FieldReduce", its first animation
    // started when it has any.
    bool Load(const char16_t* name) override;
    // With at least one map: the field's models advanced, the effect view
    // and lights refreshed, the effect registry updated and the view's
    // refreshed flag cleared.
    void Update(double dt) override;

    // Whether the pass proceeds; true.
    virtual bool PassHook(std::int32_t pass, std::uint32_t flags, std::uint32_t extra);
    // With at least one map and visible: the field scene in `rectangle`
    // (null: the whole screen). `word` is kept for the scene's callers; the
    // field port takes none.
    virtual void Render(const RECT* rectangle, std::uint32_t word);

    // A mesh loaded as a further map placed by `transform` (relative paths
    // through the mesh kind), textures reduced by "FieldReduce". The map, or
    // empty when the mesh does not load.
    Ref<::CFieldMap> AddMap(const char16_t* path, const D3DXMATRIX& transform);

    const std::vector<map_t>& maps() const { return maps_; }

    // The field's stage callback while this object renders.
    static bool PassCallback(void* user, std::int32_t pass, std::uintptr_t flags);

private:
    // Loads `path` into a new map; the entry is empty when it fails.
    map_t LoadMap(const char16_t* path, bool animated);
    void DrawObjects(std::int32_t pass);
    void DrawLayer(std::int32_t layer);

    std::vector<map_t> maps_;
};

// The field map object of the effect test, whose hook would outline the
// test's attached effects in pass 13 (none are ever attached).
class CEffFieldObj : public CFieldObj {
public:
    explicit CEffFieldObj(world_t& world);
    bool PassHook(std::int32_t pass, std::uint32_t flags, std::uint32_t extra) override;
};

}  // namespace tavrin::morvel
