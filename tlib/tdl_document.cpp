#include "tlib/tdl_document.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/logstream.h"
#include "base/string_cast.h"
#include "platform/codepage.h"
#include "tlib/tdl_reader.h"

namespace tavrin::tdl {
namespace {

// The read kind of data files: "data\%s" with the extension ".dat", below
// the language placeholder.
constexpr std::int32_t data_file_kind = 4;

std::string ansi_name(const std::u16string& name) {
    return std::string(string_cast<char>(name).view());
}

}  // namespace

loaded_document_t load_document(const load_request_t& request) {
    const char16_t* path = CreateFileName(GetReadKindTable(), data_file_kind, request.name);
    std::uint32_t size = 0;
    void* block = LoadLocalizedFile(path, &size, 0);
    // The block holds the file and the 4 zero bytes the read appends.
    platform::local_buffer buffer =
        platform::local_buffer::adopt(block, block ? std::size_t{size} + 4 : 0);
    return load_document_from_buffer(request, std::move(buffer), block ? size : 0);
}

loaded_document_t load_document_from_buffer(const load_request_t& request,
                                            platform::local_buffer buffer, std::size_t file_size) {
    loaded_document_t result;
    const std::size_t size = std::min(file_size, buffer.size());
    if (!buffer || size == 0) {
        if (request.required) {
            throw std::runtime_error("can't load. " + ansi_name(request.name));
        }
        result.buffer = std::move(buffer);
        return result;
    }
    const auto* cursor = reinterpret_cast<const std::uint8_t*>(buffer.data());
    const std::uint8_t* const end = cursor + size;
    result.root = parse_tree(cursor, end, request.lowercase_keys);
    if (request.required && result.root.is_empty()) {
        throw std::runtime_error("can't deserialize. " + ansi_name(request.name));
    }
    result.buffer = std::move(buffer);
    return result;
}

}  // namespace tavrin::tdl

void ThrowDeserializeError(unsigned line, const std::exception& caught) {
    constexpr std::size_t buffer_size = 4096;
    std::string text = std::to_string(line) + ":" + caught.what();
    if (text.size() > buffer_size - 1) {
        // Cut where no multibyte character is split.
        text.resize(platform::character_prefix_length(platform::CP_ACP, text, buffer_size - 1));
    }
    throw std::runtime_error(text);
}

void LogDeserializeError(std::u16string_view name, const std::exception& caught) {
    // The position is the reader's source, in the "file(line): error: " form
    // of the validating readers' log lines.
    tavrin::LOG::get_logstream() << u"tlib/tdlDeserialize" << u"(" << 88 << u"): error: "
                                 << u"deserialize. " << caught.what() << u" \"" << name << u"\""
                                 << tavrin::LOG::endl;
}
