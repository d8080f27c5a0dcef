#pragma once

// The material extension file of a field mesh: the text file beside the .x
// file, with the mesh's name and the extension "txt", that tunes how the
// mesh's materials are drawn. The file is a sequence of blocks, each a head
// ("@texture NAME" or "@material NAME") followed by items ("@blend add",
// "@layer 3", "@trans 2.5 128", ...); CXFileExtend reads it into entries,
// one per block, in file order.
//
// Errors are logged as "CXFileExtend: error: file(NAME): line(N): MESSAGE"
// with the line of the offending token; the parse stops at the first one
// and the entries read before it stay.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "field/map/field_text_loader.h"
#include "field/map/material_extend.h"

class CXFileExtend : public tavrin::field::CFieldTextLoader {
public:
    CXFileExtend();
    CXFileExtend(const CXFileExtend&) = default;
    CXFileExtend& operator=(const CXFileExtend&) = default;
    ~CXFileExtend() override;

    // The parse hook: the whole file from its first token (null for an
    // empty text). True when the whole file was read.
    bool Parse(char* first);
    bool ParseTokens(char* first) override { return Parse(first); }

    // The first entry, in file order, of `kind` whose name equals `name`
    // without regard to the case of ASCII letters (the bytes of double-byte
    // characters compared as they are); null when there is none.
    const SXFileExtendEntry* FindEntry(std::int32_t kind, const char* name) const;

    const std::vector<SXFileExtendEntry>& Entries() const { return entries_; }

    // The most frames an "@anime" item may ask for.
    static constexpr std::int32_t kMostAnimeFrames = 1000;

private:
    // Reads the item `token` into `entry`; false after reporting an error.
    bool ParseItem(SXFileExtendEntry& entry, const char* token);
    bool ParseTrans(SXFileExtendEntry& entry);
    bool ParseWater(SXFileExtendEntry& entry);
    bool ParseTextureItem(SXFileExtendEntry& entry, const char* keyword);
    bool ParseScroll(SXFileExtendEntry& entry);
    bool ParseAnime(SXFileExtendEntry& entry);
    bool ParseSwitches(SXFileExtendEntry& entry, const char* keyword);

    std::vector<SXFileExtendEntry> entries_;
};

// The extension file of the mesh at `mesh_path`: the path with its
// extension replaced by "txt" (drive and folders kept). When that file
// exists (language folders, loose files and archives) a loader that has
// read it, whatever the parse's result; null when there is none.
std::unique_ptr<CXFileExtend> LoadMaterialExtendFile(const char16_t* mesh_path);

// The extension file's path for `mesh_path`: the part after the last '.' of
// the last path component becomes "txt"; a component without one gets
// ".txt".
std::u16string MaterialExtendPath(const std::u16string& mesh_path);
