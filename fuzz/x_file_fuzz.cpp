// .x files in text, binary and compressed form (device/x_file.h): the input
// read as a whole file against the standard templates, every data object
// walked, and read again as a file of templates.

#include <memory>

#include "device/model/x_file.h"
#include "fuzz/fuzz_support.h"

namespace {

std::size_t Walk(const XFileData& data, int depth) {
    std::size_t bytes = data.Bytes().size();
    (void)data.Name();
    (void)data.Template();
    if (data.IsReference())
        return bytes;
    for (std::size_t i = 0; i < data.ChildCount(); ++i)
        bytes += Walk(*data.Child(i), depth + 1);
    return bytes;
}

const XFile& StandardReader() {
    static const XFile* const reader = [] {
        auto* file = new XFile;
        if (FAILED(file->RegisterStandardTemplates()))
            __builtin_trap();
        return file;
    }();
    return *reader;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<XFileDocument> document;
    XFileError error;
    if (SUCCEEDED(StandardReader().Open(data, size, &document, &error)) && document) {
        for (const XFileData* object : document->Objects())
            (void)Walk(*object, 0);
        for (std::size_t i = 0; i < document->DeclaredTemplates().size(); ++i)
            (void)document->DeclaredTemplates().at(i);
    }
    XFile templates;
    (void)templates.RegisterTemplates(data, size, &error);
    return 0;
}
