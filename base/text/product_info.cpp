/*
 * Supplies the product's title, brand, information line and legal notice. Title and brand try the
 * "product" section of the language document, then the version strings, then a last resort that
 * needs neither; an empty text counts as absent at each step. Title, brand and information line
 * are computed once and kept, which is why they can be returned by reference, while
 * GetProductString and GetLegalNotice work anew on each call and return values.
 */
#include "base/text/product_info.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "base/files/file_kinds.h"
#include "base/lang/language_bin.h"
#include "base/module.h"
#include "base/text/localized_text.h"
#include "base/text/product_info_testing.h"
#include "base/text/version_block.h"
#include "platform/codepage.h"
#include "platform/format.h"

namespace {

using Json = nlohmann::json;

constexpr std::uint32_t kEditionWordText = 148;
constexpr std::uint32_t kLegalNoticeFormatText = 250;

// A text computed on first use and kept for the run; when two threads compute
// it at once, the first to publish wins.
class KeptText {
public:
    template <class Compute>
    const std::u16string& Get(Compute&& compute) {
        if (const std::u16string* text = published_.load(std::memory_order_acquire))
            return *text;
        // Computed before the lock is taken, so a slow or nested computation, such as the
        // information line asking for the title, does not hold this mutex. If it throws, nothing
        // is published and the next call tries again.
        auto computed = std::make_unique<std::u16string>(compute());
        std::lock_guard<std::mutex> lock(mutex_);
        // Another thread may have published in the meantime; replacing its string would break
        // references already handed out.
        if (!owned_) {
            owned_ = std::move(computed);
            published_.store(owned_.get(), std::memory_order_release);
        }
        return *owned_;
    }
    void Reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        // The pointer is cleared before the string is freed, so a later Get computes again.
        // References returned earlier end here.
        published_.store(nullptr, std::memory_order_release);
        owned_.reset();
    }

private:
    std::mutex mutex_;
    std::atomic<const std::u16string*> published_{nullptr};
    std::unique_ptr<std::u16string> owned_;
};

// Never destroyed: callers keep references for the whole run.
struct ProductStore {
    KeptText title, brand, info;
};

ProductStore& ProductStoreOf() {
    static ProductStore* const store = new ProductStore;
    return *store;
}

const Json* ProductSection() {
    const Json* document = GetLanguageBin();
    if (!document)
        return nullptr;
    const auto section = document->find("product");
    return section != document->end() && section->is_object() ? &*section : nullptr;
}

std::u16string ReadProductInfo() {
    // With a "product" section, a title "A" and an edition "B" give "A B", and without an edition
    // the title stands alone. The version strings then matter only through the title's own
    // fallback.
    if (ProductSection()) {
        std::u16string name = GetProductTitle();
        const std::u16string edition = GetProductString("edition");
        if (!edition.empty())
            name += u" " + edition;
        return name;
    }
    // Without the section the line starts from the file description, not from the kept title.
    std::u16string base = ReadVersionString(u"FileDescription");
    if (base.empty())
        base = GetModuleBaseName();
    const char16_t* word = LocalizedTextTable::get(TextTable::system, kEditionWordText);
    if (word && *word)
        return platform::format(u"%s %s", base, word);
    return base;
}

}  // namespace

std::u16string GetProductString(const char* member) {
    const Json* product = ProductSection();
    if (!product || !member)
        return std::u16string();
    const auto value = product->find(member);
    if (value == product->end() || !value->is_string())
        return std::u16string();
    // Text that cannot be converted comes back empty, just like an absent member, so callers need
    // only test for empty.
    return platform::utf8_to_utf16(value->get_ref<const std::string&>()).value_or(std::u16string());
}

const std::u16string& GetProductTitle() {
    return ProductStoreOf().title.Get([] {
        std::u16string title = GetProductString("title");
        if (title.empty())
            title = ReadVersionString(u"ProductName");
        if (title.empty())
            title = GetModuleBaseName();
        return title;
    });
}

const std::u16string& GetProductBrand() {
    return ProductStoreOf().brand.Get([] {
        std::u16string brand = GetProductString("brand");
        if (brand.empty())
            brand = ReadVersionString(u"CompanyName");
        if (brand.empty())
            brand = kCompanyName;
        return brand;
    });
}

const std::u16string& GetProductInfo() {
    return ProductStoreOf().info.Get(ReadProductInfo);
}

const char16_t* GetProductInfoText() {
    return GetProductInfo().c_str();
}

LegalNotice GetLegalNotice() {
    LegalNotice notice;
    const std::u16string year = ReadVersionString(u"CopyrightYear");
    const char16_t* format = LocalizedTextTable::get(TextTable::system, kLegalNoticeFormatText);
    if (!year.empty() && format && *format) {
        notice.text = platform::format(format, year, GetProductBrand());
    } else {
        notice.text = ReadVersionString(u"LegalCopyright");
    }
    if (const FileVersionInfo* version = GetFileVersion()) {
        // A product_version_ms of 0x00010002 gives major 1 and minor 2; only the low byte of each
        // half is kept. The build is the whole upper half of product_version_ls, so 0x00070003
        // gives 7.
        notice.major = static_cast<std::uint16_t>((version->product_version_ms >> 16) & 0xFF);
        notice.minor = static_cast<std::uint16_t>(version->product_version_ms & 0xFF);
        notice.build = static_cast<std::uint16_t>(version->product_version_ls >> 16);
    }
    return notice;
}

void ResetProductInfoForTesting() {
    ProductStore& store = ProductStoreOf();
    store.title.Reset();
    store.brand.Reset();
    store.info.Reset();
    ResetVersionLanguageForTesting();
}
