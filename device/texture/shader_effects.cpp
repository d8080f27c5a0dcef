/*
 * Keeps a map from normalised file names to immutable effects held by shared pointers.
 * Registering, removing and finding all turn their argument into a key with ShaderEffectKey and
 * touch the map only under its mutex. A caller that has found an effect keeps it alive through its
 * own pointer, even after the entry is replaced or removed.
 */
#include "device/texture/shader_effects.h"

#include <map>
#include <mutex>

namespace gfx {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::u16string, std::shared_ptr<const ShaderEffect>> effects;
};

Registry& Effects() {
    static Registry registry;
    return registry;
}

}  // namespace

std::u16string ShaderEffectKey(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"\\/:");
    std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    // The folders are cut off first, so a dot in a folder name does not count, and only the last
    // dot ends the name: "fx.v2\a.b.fxo" gives "A.B".
    const std::size_t dot = name.find_last_of(u'.');
    if (dot != std::u16string_view::npos)
        name = name.substr(0, dot);
    std::u16string key(name);
    for (char16_t& c : key) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return key;
}

void RegisterShaderEffect(std::u16string_view file_name, ShaderEffect effect) {
    auto shared = std::make_shared<const ShaderEffect>(std::move(effect));
    Registry& r = Effects();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.effects[ShaderEffectKey(file_name)] = std::move(shared);
}

bool UnregisterShaderEffect(std::u16string_view file_name) {
    Registry& r = Effects();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.effects.erase(ShaderEffectKey(file_name)) > 0;
}

std::shared_ptr<const ShaderEffect> FindShaderEffect(std::u16string_view path) {
    Registry& r = Effects();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.effects.find(ShaderEffectKey(path));
    return it == r.effects.end() ? nullptr : it->second;
}

}  // namespace gfx
