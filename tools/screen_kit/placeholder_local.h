#pragma once

// Shared by the placeholder generator's files: the makers of each family of
// shapes.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/screen_kit/placeholders.h"

namespace screen_kit {

// The PNG bytes of a picture asset (kind 19, or a kind-20 image). False with the reason.
bool make_placeholder_picture(const placeholder_t& asset, std::vector<std::uint8_t>& png,
                              std::string& error);

// The text of a mesh asset (quad, cube, column, arrow, crush).
std::string make_placeholder_mesh(const placeholder_t& asset);
// The quill's material file ("KEY.txt" beside its model).
std::string placeholder_quill_materials();

// Appends the files of a stage asset, below "mesh\map\". False with the
// reason.
bool make_placeholder_stage(const placeholder_t& asset, std::vector<placeholder_file_t>& files,
                            std::string& error);

// Bytes of a text.
std::vector<std::uint8_t> text_bytes(const std::string& text);

}  // namespace screen_kit
