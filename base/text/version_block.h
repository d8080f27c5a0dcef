#pragma once

// The program's version strings: a table of string tables, one per
// {language, code page} translation, each mapping a key ("ProductName",
// "CompanyName", "FileDescription", "CopyrightYear", "LegalCopyright") to
// its text, plus the list of translations the program declares. The
// program's own block is compiled in; tests may install another one.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VersionTranslation {
    std::uint16_t language = 0;
    std::uint16_t code_page = 0;
};

struct VersionStringTable {
    VersionTranslation translation;
    std::vector<std::pair<std::u16string, std::u16string>> strings;  // key, text
};

struct VersionBlock {
    std::vector<VersionStringTable> string_tables;
    std::vector<VersionTranslation> translations;  // "\VarFileInfo\Translation"
};

// The value at `sub_block` ("\StringFileInfo\llllcccc\Key": language and code
// page as four hexadecimal digits each, then the key; digits and key compared
// without regard to ASCII case), or null when the block has none. Valid as
// long as the block.
const std::u16string* QueryVersionValue(const VersionBlock& block, std::u16string_view sub_block);

// The string `key` of the translation {language, code page}; empty when the
// block has none.
std::u16string QueryVersionString(const VersionBlock& block, std::uint16_t language,
                                  std::uint16_t code_page, std::u16string_view key);

// The first non-empty string `key` of: the current language with code page
// 1200, language 0 with code page 1200, then each declared translation in
// order; empty when none has it. The current language is the language
// settings' one, taken once on first use.
std::u16string FindVersionString(const VersionBlock& block, std::u16string_view key);

// The program's version block, or null when it has none.
const VersionBlock* GetVersionBlock();

// FindVersionString in the program's version block; empty when there is none.
std::u16string ReadVersionString(std::u16string_view key);
