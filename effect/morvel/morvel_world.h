#pragma once

// The owner of a field-object scene: the object list in creation order and
// what the objects work through, handed in by the owner's maker: the effect
// runtime whose registry the map object updates and draws, the field port
// that makes maps, loads meshes and renders the field's scene, the field
// environment the scene is seen through, the file kinds that name relative
// files, the texture size divisor of the device layer and the reduction
// settings.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/math/random.h"
#include "platform/win32_types.h"

template <class Row>
class FileKindTable;
struct ReadKind;
using ReadKindTable = FileKindTable<ReadKind>;
struct SFieldEnvironment;

namespace tavrin::core {
class field_port_t;
}
namespace tavrin::effect {
class runtime_t;
}

namespace tavrin::morvel {

class CObject;

// The file kind of meshes ("mesh\%s", ".x") and of sprites.
inline constexpr std::int32_t kMeshFileKind = 20;
inline constexpr std::int32_t kSpriteFileKind = 5;
// The mesh flags every field object's load passes.
inline constexpr std::uint32_t kManagedMeshFlags = 0x110;

struct world_t {
    world_t(effect::runtime_t& runtime, core::field_port_t& field, SFieldEnvironment& environment,
            const ReadKindTable& kinds, std::int32_t& texture_divisor, float screen_aspect)
        : runtime(runtime),
          field(field),
          environment(environment),
          kinds(kinds),
          texture_divisor(texture_divisor),
          screen_aspect(screen_aspect) {}
    world_t(const world_t&) = delete;
    world_t& operator=(const world_t&) = delete;

    effect::runtime_t& runtime;
    core::field_port_t& field;
    SFieldEnvironment& environment;
    const ReadKindTable& kinds;
    // The device layer's texture size divisor, which loads set around
    // themselves and put back to 1.
    std::int32_t& texture_divisor;
    // The aspect a reset environment takes.
    float screen_aspect;
    // "CharReduce" (sprites) and "FieldReduce" (maps and models): textures
    // load at 1 / 2^value of their size.
    std::int32_t char_reduce = 0;
    std::int32_t field_reduce = 0;
    // The whole back buffer: the map object's viewport without a rectangle.
    RECT screen{0, 0, 1280, 720};
    // How many field maps live in the program (the map object clears
    // instead of rendering when none does); empty: none.
    std::function<std::size_t()> field_map_count;
    // The state a shaken view draws from (never the process-wide one).
    RandomState128 shake_random{0x6D6F7276u, 0x656C3031u, 0x9E3779B9u, 0x2545F491u};

    // Every object, in creation order; one reference each.
    std::vector<std::shared_ptr<CObject>> objects;

    // Drops the objects whose dead flag is set, keeping the order.
    void remove_dead();
};

// The texture size divisor 2^reduce (reduce clamped to 0..30, so at least
// 1), set on the world's divisor while it lives and 1 again afterwards.
class reduction_scope_t {
public:
    reduction_scope_t(world_t& world, std::int32_t reduce);
    ~reduction_scope_t();
    reduction_scope_t(const reduction_scope_t&) = delete;
    reduction_scope_t& operator=(const reduction_scope_t&) = delete;

private:
    std::int32_t& divisor_;
};

// The first object with `tag`, or empty.
std::shared_ptr<CObject> FindObjectByTag(const world_t& world, std::int32_t tag);
// The list's shared pointer of `object`, or empty.
std::shared_ptr<CObject> FindObjectShared(const world_t& world, const CObject* object);

// Kind 2 makes a sprite object, kind 3 a model object, other kinds nothing.
// The object is loaded from `name`; a loaded one joins the list (a model's
// follow-the-clock flag cleared first) and is returned, one that fails to
// load is dropped and the result is empty.
std::shared_ptr<CObject> CreateCharacterObject(world_t& world, std::int32_t kind,
                                               const char16_t* name);
// A camera object (kind 6), joined to the list.
std::shared_ptr<CObject> CreateCameraObject(world_t& world);

// The environment file of the map at `map_path`: its folder, its base name
// with "_env" and the extension "txt" ("stage\a.x" gives
// "stage\a_env.txt"); relative paths through the mesh kind. The world's
// environment is reset and loaded from it, and reset again when that fails.
// Whether it loaded.
bool LoadFieldEnvironment(world_t& world, const char16_t* map_path);

// The environment file's path for `map_path`, as LoadFieldEnvironment
// builds it before the file kind.
std::u16string FieldEnvironmentPath(std::u16string_view map_path);

// `name` made a path: relative names through the file kind `kind`
// (a kind whose format takes the name), others as they are.
std::u16string ResolveFile(const world_t& world, std::int32_t kind, const char16_t* name);

}  // namespace tavrin::morvel
