// The process-wide settings object and the answers kept from it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "base/lang/language_settings.h"
#include "base/lang/language_settings_testing.h"

namespace {

using INTERNATIONAL::LocalizeInfoEx;

// Never destroyed: threads keep the object's address in their caches, and
// static destructors may still ask for it.
struct SettingsStore {
    std::mutex mutex;
    std::unique_ptr<LocalizeInfoEx> object;
    // Bumped by the test reset, so that every thread's cache goes stale.
    std::atomic<std::uint32_t> generation{1};
    std::function<void()> build_hook;
};

SettingsStore& Store() {
    static SettingsStore* const store = new SettingsStore;
    return *store;
}

thread_local bool t_asked = false;
thread_local const LocalizeInfoEx* t_cached = nullptr;
thread_local std::uint32_t t_generation = 0;

const LocalizeInfoEx* Construct() {
    SettingsStore& store = Store();
    std::lock_guard<std::mutex> lock(store.mutex);
    if (!store.object) {
        auto object = std::make_unique<LocalizeInfoEx>();
        if (store.build_hook)
            store.build_hook();
        object->Build();
        store.object = std::move(object);
    }
    return store.object.get();
}

// Kept answers: 0 not yet known, then 1 + the answer.
std::atomic<int> g_japanese{0};
std::atomic<int> g_fallback{0};

constexpr char16_t kEnglishFolder[] = u"lang_en-US";

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i];
        char16_t y = b[i];
        if (x >= u'A' && x <= u'Z')
            x = x - u'A' + u'a';
        if (y >= u'A' && y <= u'Z')
            y = y - u'A' + u'a';
        if (x != y)
            return false;
    }
    return true;
}

}  // namespace

const LocalizeInfoEx* GetLocalizeInfo() {
    const std::uint32_t generation = Store().generation.load(std::memory_order_acquire);
    if (t_asked && t_generation == generation)
        return t_cached;
    // A call back into here from this thread's construction finds the flag
    // set and the cache still null.
    t_asked = true;
    t_generation = generation;
    t_cached = nullptr;
    try {
        t_cached = Construct();
    } catch (...) {
        t_asked = false;
        throw;
    }
    return t_cached;
}

bool IsJapaneseLanguage() {
    const int kept = g_japanese.load(std::memory_order_acquire);
    if (kept != 0)
        return kept == 2;
    const LocalizeInfoEx* info = GetLocalizeInfo();
    if (!info)
        return false;  // still being built: not kept
    const bool japanese = (info->langid & 0x3FF) == 0x11;
    int expected = 0;
    g_japanese.compare_exchange_strong(expected, japanese ? 2 : 1, std::memory_order_acq_rel);
    return g_japanese.load(std::memory_order_acquire) == 2;
}

const char16_t* GetFallbackLanguageFolder() {
    int kept = g_fallback.load(std::memory_order_acquire);
    if (kept == 0) {
        const LocalizeInfoEx* info = GetLocalizeInfo();
        // While the settings are being built, English is the safe answer
        // (at worst the same folder is tried twice); it is not kept.
        if (!info)
            return kEnglishFolder;
        const bool differs = !EqualsNoCase(info->folder, kEnglishFolder);
        int expected = 0;
        g_fallback.compare_exchange_strong(expected, differs ? 2 : 1, std::memory_order_acq_rel);
        kept = g_fallback.load(std::memory_order_acquire);
    }
    return kept == 2 ? kEnglishFolder : nullptr;
}

void ResetLocalizeInfoForTesting(bool also_kept_answers) {
    SettingsStore& store = Store();
    {
        std::lock_guard<std::mutex> lock(store.mutex);
        store.object.reset();
        store.generation.fetch_add(1, std::memory_order_acq_rel);
    }
    if (also_kept_answers) {
        g_japanese.store(0, std::memory_order_release);
        g_fallback.store(0, std::memory_order_release);
    }
}

void SetLocalizeInfoBuildHookForTesting(std::function<void()> hook) {
    SettingsStore& store = Store();
    std::lock_guard<std::mutex> lock(store.mutex);
    store.build_hook = std::move(hook);
}
