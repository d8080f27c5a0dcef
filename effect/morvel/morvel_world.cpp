// The object list of a field-object scene and the operations that make its
// objects and load its environment.

#include "effect/morvel/morvel_world.h"

#include <algorithm>

#include "base/files/backslash_path.h"
#include "base/files/file_kinds.h"
#include "core/field_port.h"
#include "device/model/model_instance.h"
#include "effect/morvel/morvel_camera.h"
#include "effect/morvel/morvel_model.h"
#include "effect/morvel/morvel_object.h"
#include "effect/morvel/morvel_sprite.h"

namespace tavrin::morvel {

// Keeps the scene's object list and makes what goes into it. A created object joins at the end of
// the list, a sprite or model only once its load succeeds, so the lookups walk it in creation
// order and return the first match. Dead objects stay findable until remove_dead compacts the
// list. The remaining functions scope the shared texture divisor, build file paths from names and
// refill the shared environment for a map.
void world_t::remove_dead() {
    objects.erase(std::remove_if(objects.begin(), objects.end(),
                                 [](const std::shared_ptr<CObject>& object) {
                                     return !object || (object->flags & CObject::kDead) != 0;
                                 }),
                  objects.end());
}

reduction_scope_t::reduction_scope_t(world_t& world, std::int32_t reduce)
    : divisor_(world.texture_divisor) {
    // A reduce of 2 gives a divisor of 4. The lower clamp turns negative settings into 1, the
    // upper one keeps the shift inside a signed 32-bit value.
    divisor_ = 1 << std::clamp(reduce, 0, 30);
}

reduction_scope_t::~reduction_scope_t() {
    // The value found at construction is not put back, so a scope opened inside another leaves 1
    // for the rest of the outer one.
    divisor_ = 1;
}

std::shared_ptr<CObject> FindObjectByTag(const world_t& world, std::int32_t tag) {
    for (const std::shared_ptr<CObject>& object : world.objects) {
        if (object && object->tag == tag)
            return object;
    }
    return {};
}

std::shared_ptr<CObject> FindObjectShared(const world_t& world, const CObject* object) {
    if (object == nullptr)
        return {};
    for (const std::shared_ptr<CObject>& held : world.objects) {
        // Only addresses are compared, so the object behind the raw pointer is never read.
        if (held.get() == object)
            return held;
    }
    return {};
}

std::shared_ptr<CObject> CreateCharacterObject(world_t& world, std::int32_t kind,
                                               const char16_t* name) {
    std::shared_ptr<CObject> object;
    if (kind == kKindSprite)
        object = std::make_shared<CSpriteObj>(world);
    else if (kind == kKindModel)
        object = std::make_shared<CModelObj>(world);
    else
        return {};
    object->property.kind = kind;
    // Returning before the push_back keeps an object that failed to load out of the list.
    if (!object->Load(name))
        return {};
    if (kind == kKindModel) {
        // The cast holds because kKindModel always built a CModelObj above.
        if (CModel* model = static_cast<CModelObj&>(*object).model())
            model->flags &= static_cast<std::uint8_t>(~CModel::kFollowClock);
    }
    world.objects.push_back(object);
    return object;
}

std::shared_ptr<CObject> CreateCameraObject(world_t& world) {
    auto camera = std::make_shared<CCameraObj>(world);
    camera->property.kind = kKindCamera;
    world.objects.push_back(camera);
    return camera;
}

std::u16string FieldEnvironmentPath(std::u16string_view map_path) {
    const std::size_t dot = backslash_path::find_extension(map_path);
    const std::size_t name_end = dot == std::u16string_view::npos ? map_path.size() : dot;
    std::u16string path(map_path.substr(0, name_end));
    path += u"_env.txt";
    return path;
}

std::u16string ResolveFile(const world_t& world, std::int32_t kind, const char16_t* name) {
    const std::u16string_view given = name ? std::u16string_view(name) : std::u16string_view();
    if (!backslash_path::is_relative(given))
        return std::u16string(given);
    return CreateFileName(world.kinds, kind, std::u16string(given).c_str());
}

bool LoadFieldEnvironment(world_t& world, const char16_t* map_path) {
    const std::u16string_view given =
        map_path ? std::u16string_view(map_path) : std::u16string_view();
    const std::u16string file = FieldEnvironmentPath(given);
    std::u16string path;
    if (backslash_path::is_relative(file)) {
        // The mesh kind's format with the name; its own extension (".x")
        // gives way to the environment's ".txt".
        const std::u16string stem = file.substr(0, file.size() - 4);
        // The stem drops the four characters of ".txt". With the mesh format, "a.x" becomes
        // "a_env.txt", then "a_env", "mesh\a_env.x" and at last "mesh\a_env.txt".
        path = CreateFileName(world.kinds, kMeshFileKind, stem.c_str());
        const std::size_t dot = backslash_path::find_extension(path);
        if (dot != std::u16string::npos)
            path.resize(dot);
        path += u".txt";
    } else {
        path = file;
    }
    world.environment = SFieldEnvironment(world.screen_aspect);
    if (world.environment.Load(path.c_str(), world.screen_aspect))
        return true;
    // A failed Load may have filled some fields, so the defaults are set again.
    world.environment = SFieldEnvironment(world.screen_aspect);
    return false;
}

}  // namespace tavrin::morvel
