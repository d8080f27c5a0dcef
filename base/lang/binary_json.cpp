/*
 * Reads a CBOR file whole into memory and parses it into a JSON document, giving an error text
 * instead of an exception when anything fails. ReadBinaryJsonFile loads the bytes and hands them
 * to ParseBinaryJson, which feeds the library's reader into DepthLimitedBuilder.
 */
#include "base/lang/binary_json.h"

#include <cstdint>
#include <exception>
#include <string_view>
#include <vector>

#include "base/error_text.h"
#include "platform/file.h"
#include "platform/win32_types.h"

namespace {

using Json = nlohmann::json;

// The DOM builder of the CBOR reader with a cap on nesting: returning false
// from a start call stops the reader before it recurses any deeper.
class DepthLimitedBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    // The true lets the base class throw on a parse error, which is how ParseBinaryJson gets the
    // reader's message.
    explicit DepthLimitedBuilder(Json& root) : json_sax_dom_parser(root, true) {}

    // Hides the base method rather than overriding it; sax_parse calls it because it is a template
    // over the builder's type.
    bool start_object(std::size_t elements) {
        if (!Enter())
            return false;
        return json_sax_dom_parser::start_object(elements);
    }
    bool end_object() {
        --depth_;
        return json_sax_dom_parser::end_object();
    }
    bool start_array(std::size_t elements) {
        if (!Enter())
            return false;
        return json_sax_dom_parser::start_array(elements);
    }
    bool end_array() {
        --depth_;
        return json_sax_dom_parser::end_array();
    }

    bool too_deep() const { return too_deep_; }

private:
    bool Enter() {
        // Level 256 is accepted and level 257 refused.
        if (depth_ >= kMaxBinaryJsonDepth) {
            too_deep_ = true;
            return false;
        }
        ++depth_;
        return true;
    }

    int depth_ = 0;
    bool too_deep_ = false;
};

std::string Win32ErrorText(std::uint32_t error) {
    // Error 0 would turn into a success code, so it is reported as E_FAIL.
    return FormatErrorText(error != 0 ? HRESULT_FROM_WIN32(error) : E_FAIL);
}

}  // namespace

JsonOrError ParseBinaryJson(const std::uint8_t* data, std::size_t size) {
    try {
        Json root;
        DepthLimitedBuilder builder(root);
        static const std::uint8_t kNoBytes = 0;
        // An empty vector's data() may be null; an empty range at a real byte then makes the
        // reader report the end of input.
        const std::uint8_t* first = data ? data : &kNoBytes;
        const bool ok = Json::sax_parse(first, first + (data ? size : 0), &builder,
                                        Json::input_format_t::cbor, true);
        // Asked first, since a refused level also makes ok false.
        if (builder.too_deep())
            return std::string("The data is nested too deeply.");
        if (!ok || builder.is_errored())
            return FormatErrorText(E_FAIL);
        return root;
    } catch (const std::exception& e) {
        return std::string(e.what());
    } catch (...) {
        return FormatErrorText(E_FAIL);
    }
}

JsonOrError ReadBinaryJsonFile(const char16_t* path) {
    if (!path || !*path)
        return FormatErrorText(E_INVALIDARG);
    try {
        platform::file file;
        if (!file.open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                       FILE_FLAG_SEQUENTIAL_SCAN)) {
            return Win32ErrorText(platform::last_error());
        }
        std::uint64_t size = 0;
        if (!file.size(&size))
            return Win32ErrorText(platform::last_error());
        // The read call takes a 32-bit count, so the size must fit before the cast.
        if (size >= 0xFFFFFFFFu)
            return std::string("File size is too large.");
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        std::uint32_t done = 0;
        if (!file.read(bytes.data(), static_cast<std::uint32_t>(size), &done)) {
            return Win32ErrorText(platform::last_error());
        }
        if (done < size)
            return std::string("The file could not be read to the end.");
        file.close();
        return ParseBinaryJson(bytes.data(), bytes.size());
    } catch (const std::exception& e) {
        return std::string(e.what());
    } catch (...) {
        return FormatErrorText(E_FAIL);
    }
}
