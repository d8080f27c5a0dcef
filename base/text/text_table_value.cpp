/*
 * Reads table keys and renders JSON values as wide text. EntryText picks the value to use and
 * passes it to ValueToText, which handles strings and null itself and leaves the other kinds to
 * the recursive WriteValueText. The UTF-8 conversions report errors by throwing: ValueToText turns
 * whatever is thrown into an HRESULT, while a direct caller of WriteValueText has to expect the
 * exception and a partly extended `out`.
 */
#include "base/text/text_table_value.h"

#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/hresult.h"
#include "base/trans_code.h"
#include "platform/format.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::u8string_view AsUtf8(const std::string& text) {
    return std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size());
}

void AppendUtf8(const std::string& text, std::u16string& out) {
    out += TRANS_CODE::Utf8ToWideStringOrThrow(AsUtf8(text));
}

void AppendAscii(std::string_view text, std::u16string& out) {
    out.append(text.begin(), text.end());
}

}  // namespace

// Every early return for a malformed name hands back the default key, with ok and blank both
// false, so callers can tell "12x" from an empty name.
TableKey ParseTableKey(const char* text, std::size_t length) {
    TableKey key;
    if (text == nullptr)
        length = 0;
    std::size_t begin = 0;
    std::size_t end = length;
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    if (begin == end) {
        key.blank = true;
        return key;
    }
    const bool negative = text[begin] == '-';
    if (negative)
        ++begin;
    // A lone "-" ends here: neither blank nor a number.
    if (begin == end)
        return key;
    // Accumulated as a magnitude; the negative range reaches one further.
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    std::uint64_t magnitude = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return key;
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        // Checking after each digit keeps the magnitude far below the 64-bit range however long
        // the name is. "-2147483648" just reaches its limit and passes; "2147483648" exceeds the
        // positive limit by one and is refused.
        if (magnitude > limit)
            return key;
    }
    // Negated in 64 bits because the magnitude 2147483648 does not fit a 32-bit signed integer.
    key.value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                         : static_cast<std::int32_t>(magnitude);
    key.ok = true;
    return key;
}

// Nested values are written by recursion into the same `out`. {"b":[1,true],"a":null} comes out as
// {a:null,b:[1,1]}. Nothing is quoted or escaped, so the result is for reading and cannot be
// parsed back reliably.
void WriteValueText(const nlohmann::json& value, std::u16string& out) {
    using value_t = nlohmann::json::value_t;
    switch (value.type()) {
        case value_t::null:
            out += u"null";
            return;
        case value_t::object: {
            out += u'{';
            bool first = true;
            for (const auto& member : value.get_ref<const nlohmann::json::object_t&>()) {
                if (!first)
                    out += u',';
                first = false;
                AppendUtf8(member.first, out);
                out += u':';
                WriteValueText(member.second, out);
            }
            out += u'}';
            return;
        }
        case value_t::array: {
            out += u'[';
            bool first = true;
            for (const nlohmann::json& element : value) {
                if (!first)
                    out += u',';
                first = false;
                WriteValueText(element, out);
            }
            out += u']';
            return;
        }
        case value_t::string:
            AppendUtf8(value.get_ref<const std::string&>(), out);
            return;
        case value_t::boolean:
            out += value.get<bool>() ? u'1' : u'0';
            return;
        case value_t::number_integer:
            AppendAscii(std::to_string(value.get<std::int64_t>()), out);
            return;
        case value_t::number_unsigned:
            AppendAscii(std::to_string(value.get<std::uint64_t>()), out);
            return;
        case value_t::number_float:
            out += platform::format(u"%g", value.get<double>());
            return;
        default:
            AppendUtf8(value.dump(), out);
            return;
    }
}

HRESULT ValueToText(const nlohmann::json& value, std::u16string& text) {
    HRESULT hr = 0;
    try {
        text.clear();
        if (value.is_string()) {
            text = TRANS_CODE::Utf8ToWideStringOrThrow(AsUtf8(value.get_ref<const std::string&>()));
        } else if (value.is_null()) {
            // Only a null at the top gives empty text and 1; a null inside an array or object is
            // written as "null" by WriteValueText.
            hr = 1;
        } else {
            WriteValueText(value, text);
        }
        return hr;
    } catch (long code) {  // the string conversions throw their HRESULT
        hr = static_cast<HRESULT>(code);
    } catch (HRESULT code) {
        // Handlers match integer types exactly, so the one for long does not catch an HRESULT that
        // is a different integer type.
        hr = code;
    } catch (const std::exception&) {
        hr = ExceptionToHResult();
    } catch (...) {
        hr = E_FAIL;
    }
    // Rendering may have failed halfway, so the partial text is dropped. A caught code that is not
    // negative becomes E_FAIL, since 0 and 1 would read as success.
    text.clear();
    return hr < 0 ? hr : E_FAIL;
}

HRESULT EntryText(const nlohmann::json& value, std::u16string& text) {
    if (!value.is_array())
        return ValueToText(value, text);
    // The emptiness test has to come before front(), which is undefined on an empty array.
    if (value.empty()) {
        text.clear();
        return E_BOUNDS;
    }
    // Only one level is unwrapped: [[1,2],3] gives the text "[1,2]".
    return ValueToText(value.front(), text);
}
