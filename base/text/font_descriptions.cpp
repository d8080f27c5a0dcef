// The process-wide font sets of the language, each built on first use.

#include "base/text/font_descriptions.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "base/text/font_choice.h"
#include "base/text/font_descriptions_testing.h"

namespace {

using INTERNATIONAL::FontClass;
using INTERNATIONAL::LocalizeInfoEx;

constexpr char16_t kFallbackFace[] = u"Arial";

// A value built once under the store's lock and read without it afterwards.
template <class T>
class Kept {
public:
    // Build runs under the shared mutex, so it must not ask for another Kept value of the same
    // store: std::mutex is not recursive, and the thread would wait for itself. If build throws,
    // nothing is published and the next call tries again.
    template <class Build>
    const T* Get(std::mutex& mutex, Build&& build) {
        // The acquire load pairs with the release store below, so a reader that sees the pointer
        // also sees the finished value.
        if (const T* value = published_.load(std::memory_order_acquire))
            return value;
        std::lock_guard<std::mutex> lock(mutex);
        // Another thread may have built the value while this one waited for the lock.
        if (!owned_) {
            owned_ = std::make_unique<T>(build());
            published_.store(owned_.get(), std::memory_order_release);
        }
        return owned_.get();
    }
    // Needs the store's mutex held by the caller. Pointers handed out earlier dangle afterwards,
    // so none may still be in use.
    void Reset() {
        published_.store(nullptr, std::memory_order_release);
        owned_.reset();
    }

private:
    std::atomic<const T*> published_{nullptr};
    std::unique_ptr<T> owned_;
};

// Never destroyed: callers keep the pointers for the whole run.
struct FontStore {
    std::mutex mutex;
    Kept<FontSet> monospace, console, proportional, condensed, fallback;
    Kept<FontSpec> dialog;
    Kept<FontFaceSet> faces;
    // The derived choices: pointers to one of the sets above.
    std::atomic<const FontSet*> message{nullptr}, interface { nullptr }, interface_p{nullptr};
};

FontStore& FontStoreOf() {
    static FontStore* const store = new FontStore;
    return *store;
}

// The language settings; while they are still being built on this thread,
// the built-in values with empty font classes.
const LocalizeInfoEx& Settings() {
    if (const LocalizeInfoEx* info = GetLocalizeInfo())
        return *info;
    // Never freed, so the returned reference stays good for the whole run.
    static const LocalizeInfoEx* const defaults = new LocalizeInfoEx;
    return *defaults;
}

FontSet FromClass(FontClass font_class, std::uint8_t pitch_and_family, std::uint32_t flags) {
    const LocalizeInfoEx& info = Settings();
    return MakeFontSetFromClass(info.charset, pitch_and_family, flags, info.font_class(font_class));
}

// Must be called without the store's mutex, because if_set and otherwise lock it when their set is
// not yet built. The flag counts only until a choice is kept.
const FontSet* Derived(std::atomic<const FontSet*>& kept, bool first, const FontSet* (*if_set)(),
                       const FontSet* (*otherwise)()) {
    if (const FontSet* value = kept.load(std::memory_order_acquire))
        return value;
    const FontSet* chosen = first ? if_set() : otherwise();
    const FontSet* expected = nullptr;
    // Only the first thread's choice is stored; a later one leaves it alone and the load below
    // returns the winner, so callers agree on one pointer.
    kept.compare_exchange_strong(expected, chosen, std::memory_order_acq_rel);
    return kept.load(std::memory_order_acquire);
}

}  // namespace

FontSet MakeFontSetFromClass(std::uint8_t charset, std::uint8_t pitch_and_family,
                             std::uint32_t flags, const INTERNATIONAL::FontList& font_class) {
    return MakeFontSetFromFace(charset, pitch_and_family, flags,
                               ChooseInstalledFace(ConvertFontClass(font_class)));
}

// Unlike the other sets, this one can draw on two classes: monospace for descriptions 0 and 1, and
// monospace_wo_anti for 2 and 3 if it is not empty.
const FontSet* GetMonospaceFontSpec() {
    FontStore& store = FontStoreOf();
    return store.monospace.Get(store.mutex, [] {
        const LocalizeInfoEx& info = Settings();
        return MakeMonospaceFontSet(info.charset, info.monospace(), info.monospace_wo_anti());
    });
}

const FontSet* GetConsoleFontSpec() {
    FontStore& store = FontStoreOf();
    return store.console.Get(store.mutex,
                             [] { return FromClass(FontClass::console, kModernFixedPitch, 0); });
}

const FontSet* GetProportionalFontSpec() {
    FontStore& store = FontStoreOf();
    return store.proportional.Get(
        store.mutex, [] { return FromClass(FontClass::proportional, kSwissVariablePitch, 2); });
}

const FontSet* GetCondensedFontSpec() {
    FontStore& store = FontStoreOf();
    return store.condensed.Get(
        store.mutex, [] { return FromClass(FontClass::condensed, kSwissVariablePitch, 2); });
}

const FontSet* GetFallbackFontSpec() {
    FontStore& store = FontStoreOf();
    return store.fallback.Get(store.mutex, [] {
        // Uses neither the settings nor the installed check, so the set comes out the same
        // whatever they hold.
        return MakeFontSetFromFace(0, 0, 1, FontChoice{kFallbackFace, 400, 1.0f});
    });
}

const FontSet* GetMessageFontSpec() {
    FontStore& store = FontStoreOf();
    // The setting is read on each call but decides only the first; the result is the very pointer
    // the chosen getter returns, not a copy.
    return Derived(store.message, Settings().monomessage != 0, GetMonospaceFontSpec,
                   GetProportionalFontSpec);
}

const FontSet* GetInterfaceFontSpec() {
    FontStore& store = FontStoreOf();
    return Derived(store.interface, Settings().monointerfacem != 0, GetMonospaceFontSpec,
                   GetCondensedFontSpec);
}

const FontSet* GetInterfacePFontSpec() {
    FontStore& store = FontStoreOf();
    return Derived(store.interface_p, Settings().condensedinterfacep != 0, GetCondensedFontSpec,
                   GetProportionalFontSpec);
}

const FontSpec* GetDialogFontSpec() {
    FontStore& store = FontStoreOf();
    return store.dialog.Get(store.mutex, [] {
        const LocalizeInfoEx& info = Settings();
        const FontSet set = MakeFontSetFromClass(info.charset, kSwissVariablePitch, 2,
                                                 info.font_class(FontClass::dialogbox));
        // Only description 0, antialiased and without the added weight, is kept; its height stays
        // 0, and MakeDialogFont sets one on a copy.
        return set[0];
    });
}

const FontFaceSet& GetFontFaceSet() {
    FontStore& store = FontStoreOf();
    return *store.faces.Get(store.mutex, [] {
        const MonostepFaces monostep = CollectMonostepFaces(Settings().monostep());
        FontFaceSet faces(8);
        faces.max_load_factor(1.0f);
        // Stops at the closing null pointer, so a class without usable faces adds nothing.
        for (const char16_t* const* face = monostep.pointers.data(); *face; ++face)
            faces.insert(*face);
        return faces;
    });
}

void ResetFontSpecsForTesting() {
    FontStore& store = FontStoreOf();
    std::lock_guard<std::mutex> lock(store.mutex);
    // The derived pointers go first, because they point into the sets destroyed below.
    store.message.store(nullptr, std::memory_order_release);
    store.interface.store(nullptr, std::memory_order_release);
    store.interface_p.store(nullptr, std::memory_order_release);
    store.monospace.Reset();
    store.console.Reset();
    store.proportional.Reset();
    store.condensed.Reset();
    store.fallback.Reset();
    store.dialog.Reset();
    store.faces.Reset();
}
