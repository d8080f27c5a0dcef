#pragma once

// Loading a whole value-format document, and the error reports of the
// document loaders that read it.

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

#include "platform/local_buffer.h"
#include "tlib/tdl_node.h"

namespace tavrin::tdl {

// What to load: the document's name (formatted into the data kind "data\%s"
// with the extension ".dat"), whether object keys are lowercased, and whether
// a document that cannot be read or holds no tree is an error (thrown) rather
// than an empty result.
struct load_request_t {
    std::u16string name;
    bool lowercase_keys = false;
    bool required = false;
};

// The tree and the buffer its scalars point into; both go together.
struct loaded_document_t {
    node_t root;
    platform::local_buffer buffer;
};

// Reads the document `request.name` from the data kind ("data\NAME.dat",
// the language folder first, loose files before the archives) and builds its
// tree as load_document_from_buffer does. A missing file is logged by the
// file layer; an optional document then gives an empty root.
loaded_document_t load_document(const load_request_t& request);

// The steps of load_document after the file has been read: `buffer` holds the
// file (null when it could not be read) and `file_size` its byte count, not
// counting any terminating zeros the file layer appends (at most
// buffer.size()).
//  - No buffer or an empty file: when required, throws std::runtime_error
//    "can't load. NAME"; otherwise returns an empty root with the buffer.
//  - Otherwise parses the file; when required and the root is empty, throws
//    "can't deserialize. NAME".
// NAME is the request's name in the ANSI code page.
loaded_document_t load_document_from_buffer(const load_request_t& request,
                                            platform::local_buffer buffer, std::size_t file_size);

}  // namespace tavrin::tdl

// Throws std::runtime_error with the text "LINE:WHAT" (at most 4095
// characters), for a loader that reports where in its own reading a caught
// exception happened.
[[noreturn]] void ThrowDeserializeError(unsigned line, const std::exception& caught);

// Writes one log line: `tlib/tdlDeserialize(88): error: deserialize. WHAT "NAME"`.
void LogDeserializeError(std::u16string_view name, const std::exception& caught);
