#include "base/lang/language_bin.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/lang/binary_json.h"
#include "base/lang/language_bin_testing.h"
#include "base/lang/language_settings.h"
#include "base/log.h"
#include "base/trans_code.h"
#include "base/work_buffer.h"
#include "platform/codepage.h"
#include "platform/path.h"

namespace {

using Json = nlohmann::json;

// Never destroyed: callers keep the document's address for the whole run,
// static destructors included.
struct BinStore {
    std::mutex mutex;
    std::atomic<bool> decided{false};
    std::unique_ptr<Json> document;  // null after a failed load
};

BinStore& BinStoreRef() {
    static BinStore* const store = new BinStore;
    return *store;
}

// Reads "<program folder><folder>.bin"; null (and one log line) unless its
// root is a map.
std::unique_ptr<Json> LoadLanguageBin(const std::u16string& folder) {
    try {
        const std::u16string path = platform::program_folder() + folder + u".bin";
        JsonOrError read = ReadBinaryJsonFile(path.c_str());
        if (Json* root = std::get_if<Json>(&read)) {
            if (root->is_object())
                return std::make_unique<Json>(std::move(*root));
            LogPrintfWQueued(u"Error: %s.bin: Root was not a JSON object.", folder);
            return nullptr;
        }
        if (const std::string* error = std::get_if<std::string>(&read)) {
            LogPrintfWQueued(u"Error: %s.bin: %S", folder, *error);
            return nullptr;
        }
    } catch (...) {
    }
    LogPrintfWQueued(u"Error: %s.bin: Unknown error.", folder);
    return nullptr;
}

}  // namespace

const Json* GetLanguageBin() {
    BinStore& store = BinStoreRef();
    if (store.decided.load(std::memory_order_acquire))
        return store.document.get();
    // Asked before the lock: building the settings reads the language files
    // and must not wait on this one.
    const INTERNATIONAL::LocalizeInfoEx* info = GetLocalizeInfo();
    if (!info)
        return nullptr;
    std::lock_guard<std::mutex> lock(store.mutex);
    if (!store.decided.load(std::memory_order_relaxed)) {
        store.document = LoadLanguageBin(info->folder);
        store.decided.store(true, std::memory_order_release);
    }
    return store.document.get();
}

const char16_t* U8StringToWide(const char* text) {
    const std::size_t length = text ? std::strlen(text) : 0;
    // The buffer's size must stay within the converter's int counts.
    if (length > (0x7FFFFFFFu - 10) / 4)
        return u"";
    const WorkStringBuffer buffer = GetWorkStringBuffer(length * 4 + 10);
    if (length == 0)
        return buffer.buffer;
    const int capacity = static_cast<int>(std::min<std::size_t>(buffer.capacity, 0x7FFFFFFF));
    TRANS_CODE::Source source{platform::CP_UTF8, text, static_cast<std::int32_t>(length)};
    const TRANS_CODE::Result result = source.Utf8ToWide(buffer.buffer, capacity);
    return FAILED(result.hr) ? u"" : buffer.buffer;
}

void ResetLanguageBinForTesting() {
    BinStore& store = BinStoreRef();
    std::lock_guard<std::mutex> lock(store.mutex);
    store.document.reset();
    store.decided.store(false, std::memory_order_release);
}
