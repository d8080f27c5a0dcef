/*
 * Keeps one process-wide map from a normalized file name to an immutable, shared effect
 * description. Registration, removal and lookup all reduce their argument through EffectPortKey
 * and touch the map under one mutex, so differently spelled paths meet at the same entry.
 */
#include "device/texture/effect_port.h"

#include <map>
#include <mutex>

namespace gfx {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::u16string, std::shared_ptr<const EffectPort>> ports;
};

Registry& Ports() {
    static Registry registry;
    return registry;
}

}  // namespace

std::u16string EffectPortKey(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"\\/:");
    std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of(u'.');
    // Only the last extension is cut: "a.b.fx" gives "A.B", and ".fx" gives an empty key.
    if (dot != std::u16string_view::npos)
        name = name.substr(0, dot);
    std::u16string key(name);
    for (char16_t& c : key) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return key;
}

void RegisterEffectPort(std::u16string_view file_name, EffectPort port) {
    auto shared = std::make_shared<const EffectPort>(std::move(port));
    Registry& r = Ports();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.ports[EffectPortKey(file_name)] = std::move(shared);
}

bool UnregisterEffectPort(std::u16string_view file_name) {
    Registry& r = Ports();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.ports.erase(EffectPortKey(file_name)) > 0;
}

std::shared_ptr<const EffectPort> FindEffectPort(std::u16string_view path) {
    Registry& r = Ports();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.ports.find(EffectPortKey(path));
    // The returned copy is made under the lock and keeps the port alive for the caller even if it
    // is replaced or unregistered afterwards.
    return it == r.ports.end() ? nullptr : it->second;
}

}  // namespace gfx
