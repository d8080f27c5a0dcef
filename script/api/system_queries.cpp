/*
 * Answers script questions about the product, the language and optional features. Product texts
 * and the language's locale name pass through one UTF-16 to UTF-8 conversion, and the product
 * texts are then cached; the remaining answers are constants. The two users of the conversion
 * treat failure differently: a product text becomes "", while the language query returns a null
 * text.
 */
#include "script/api/system_queries.h"

#include "base/lang/language_settings.h"
#include "base/text/product_info.h"
#include "base/trans_code.h"
#include "platform/codepage.h"
#include "script/api/binding_frame.h"

namespace tavrin::api {

namespace {

// The number of the series' titles whose installation this one asks about:
// this title answers 4 for itself and 0 for the others.
constexpr double kThisTitle = 4;

// Turns a failed conversion into "", so callers cannot tell it from an empty source text.
std::string Utf8Of(const std::u16string& text) {
    std::string utf8;
    if (!locale_name_utf8(text, utf8))
        utf8.clear();
    return utf8;
}

}  // namespace

// A local static is initialised when control first reaches it, so asking for kind 2 converts the
// title and leaves the other two alone. A failed conversion is cached as "" as well and is not
// tried again. The statics live until the program ends, which keeps the returned reference, and
// the pointer query_name_body takes from it, valid after the call.
const std::string& product_name_utf8(std::int32_t kind) {
    static const std::string none;
    switch (kind) {
        case 1: {
            static const std::string info = Utf8Of(GetProductInfo());
            return info;
        }
        case 2: {
            static const std::string title = Utf8Of(GetProductTitle());
            return title;
        }
        case 3: {
            static const std::string brand = Utf8Of(GetProductBrand());
            return brand;
        }
        default:
            return none;
    }
}

bool locale_name_utf8(std::u16string_view tag, std::string& utf8) {
    utf8.clear();
    // An empty name counts as converted and never reaches the converter.
    if (tag.empty())
        return true;
    // The converter is given a raw pointer and a length. The copy also ends in a zero, which a
    // string view does not promise.
    const std::u16string text(tag);
    const TRANS_CODE::TextResult<char8_t> converted =
        TRANS_CODE::WideSource{platform::CP_UTF8, text.c_str(),
                               static_cast<std::int32_t>(text.size())}
            .ToUtf8WorkBuffer();
    // A negative result code means failure. The output was cleared on entry, so the caller then
    // finds it empty.
    if (converted.hr < 0)
        return false;
    // Copies exactly the counted bytes, so the caller's string owns its text and does not depend
    // on a terminating zero.
    utf8.assign(reinterpret_cast<const char*>(converted.text),
                static_cast<std::size_t>(converted.count));
    return true;
}

// The feature switches: always off.
void is_debug_body(binding_call_t& call) {
    call.return_boolean(false);
}

void is_capture_body(binding_call_t& call) {
    call.return_boolean(false);
}

void is_league_body(binding_call_t& call) {
    call.return_boolean(false);
}

void is_streaming_body(binding_call_t& call) {
    call.return_boolean(false);
}

void is_skip_battle_body(binding_call_t& call) {
    call.return_boolean(false);
}

void is_skip_train_body(binding_call_t& call) {
    call.return_boolean(false);
}

void is_entry_ranking_body(binding_call_t& call) {
    call.return_boolean(false);
}

void is_steam_body(binding_call_t& call) {
    call.return_boolean(false);
}

// The battle-skip mode: the number is read and nothing is kept.
void set_btlskipmode_id_body(binding_call_t& call) {
    static_cast<void>(call.number(1));
}

void get_btlskipmode_id_body(binding_call_t& call) {
    call.return_number(0);
}

void get_btlskipmode_text_body(binding_call_t& call) {
    // The number is read and dropped; the answer is the same for every mode.
    static_cast<void>(call.number(1));
    call.return_text("");
}

// The series' titles.
void get_calvora_body(binding_call_t& call) {
    call.return_number(0);
}

void get_orbelle_body(binding_call_t& call) {
    call.return_number(kThisTitle);
}

void get_dimmuth_body(binding_call_t& call) {
    call.return_number(0);
}

void get_fenwake_body(binding_call_t& call) {
    call.return_number(0);
}

void get_gorsel_body(binding_call_t& call) {
    call.return_number(0);
}

void get_haskeve_body(binding_call_t& call) {
    call.return_number(0);
}

void query_name_body(binding_call_t& call) {
    call.return_text(product_name_utf8(call.int32(1)).c_str());
}

void get_language_body(binding_call_t& call) {
    const INTERNATIONAL::LocalizeInfoEx* info = GetLocalizeInfo();
    std::string utf8;
    // Missing language information becomes an empty name, which converts successfully and answers
    // "". Only a name that fails to convert takes the null branch, so a script can tell the two
    // cases apart.
    if (!locale_name_utf8(info ? std::u16string_view(info->tag) : std::u16string_view(), utf8)) {
        call.return_text(nullptr);
        return;
    }
    call.return_text(utf8.c_str());
}

}  // namespace tavrin::api
