#pragma once

// The two generic section types of the saved game state: id sets and id
// maps, each a lazy section (gamedata/sections/lazy_section.h).
//
// Id set document: an array of the ids in ascending order, each a signed
// integer. Reading skips every element that is not readable as an integer
// or that is 0: the id 0 never enters a set.
//
// Id map document: one flat array of alternating keys and values in
// ascending key order. Reading takes the elements in pairs (an odd last
// element is ignored); a pair whose key is not readable as an integer, or is
// -2147483648, is skipped; a value that is not readable becomes 0; a later
// pair with the same key overwrites the earlier value.

#include <cstdint>
#include <map>
#include <set>
#include <string_view>

#include "gamedata/sections/lazy_section.h"

namespace tavrin::data {

using id_set_t = std::set<std::int32_t>;
using id_map_t = std::map<std::int32_t, std::int32_t>;

// The codecs of the two documents.
extern const section_codec_t<id_set_t> id_set_codec;
extern const section_codec_t<id_map_t> id_map_codec;

class lazy_set_t : public lazy_section_t<id_set_t> {
public:
    explicit lazy_set_t(std::u16string_view key) : lazy_section_t(key, id_set_codec) {}
};

class lazy_map_t : public lazy_section_t<id_map_t> {
public:
    explicit lazy_map_t(std::u16string_view key) : lazy_section_t(key, id_map_codec) {}
};

// The readers and writers themselves, for documents that embed these forms.
void read_id_set(id_set_t& ids, const tdl::node_t& array);
void write_id_set(const id_set_t& ids, tdl::writer_t& writer);
void read_id_map(id_map_t& ids, const tdl::node_t& array);
void write_id_map(const id_map_t& ids, tdl::writer_t& writer);

}  // namespace tavrin::data
