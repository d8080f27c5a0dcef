/*
 * Looks up image and image-font records by id and turns an image's stored file name into a path,
 * choosing the file kind from the name's prefix. It also owns the process-wide store of image
 * fonts.
 */
#include "gamedata/tables/image_tables.h"

#include <string>

#include "base/files/file_kinds.h"
#include "tlib/fld_lookup.h"

namespace tavrin {

namespace {

bool starts_with_sprite_prefix(std::string_view name) {
    if (name.size() < image_sprite_prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < image_sprite_prefix.size(); ++i) {
        char c = name[i];
        // Only ASCII letters of the name are folded, independent of the locale; the prefix is
        // compared as it stands and so has to stay lower case.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != image_sprite_prefix[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

const imageinf_t* find_imageinf(std::int32_t id) {
    return fld::find_by_id(info::tables().image, id);
}

std::span<const charcodeinf_t> charcodeinf_range(std::int32_t font_id) {
    return fld::equal_range_by_id(info::tables().charcode, font_id);
}

std::u16string image_file_path(std::string_view name) {
    std::int32_t kind = image_picture_kind;
    if (starts_with_sprite_prefix(name)) {
        kind = image_sprite_kind;
        // The prefix is dropped because the kind replaces it: "..\Sprite\cat" becomes "cat" with
        // kind 5.
        name.remove_prefix(image_sprite_prefix.size());
    }
    // The name as a NUL-terminated narrow text, cut at an embedded NUL.
    const std::string narrow(name.substr(0, name.find('\0')));
    const char16_t* path = CreateFileNameA(kind, narrow.c_str());
    return path != nullptr ? std::u16string(path) : std::u16string();
}

std::u16string image_file_path(const imageinf_t& record) {
    return image_file_path(record.file_name());
}

image_fonts_t& image_fonts() {
    // Built on the first call; the language guards only this construction, and the maps inside
    // carry no lock.
    static image_fonts_t fonts;
    return fonts;
}

}  // namespace tavrin
