#pragma once

// Checks of the text tables' built-in lists: that they hold the reference
// texts word for word, and which ids have no text at all, neither in a list
// nor in a language resource file.

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/text/localized_text.h"

struct ReferenceText;

// One table to check: its section name and its built-in list.
struct CheckedTable {
    TextTable table;
    const char* section;
    BuiltinTextList list;
    // Ids without a reference text may have no text: the list holds only
    // the texts the program reads ("app").
    bool sparse = false;
};

// The program's tables, in TextTable order, with the lists they fall back on.
std::vector<CheckedTable> ProgramTextTables();

struct TextProblem {
    enum class Kind {
        differs,  // the list does not hold the reference text word for word
        no_text,  // neither the list nor the language file has a text
    };
    Kind kind;
    const char* section;
    std::uint32_t id;
    const char16_t* expected = nullptr;  // differs: the reference text (null: none)
    const char16_t* found = nullptr;     // differs: the list's text (null: none)
};

// Every reference text that the lists do not hold word for word; a reference
// at or past the end of its list (or of a table not in `tables`) counts as
// found null. In the order of `references`.
std::vector<TextProblem> FindDifferingTexts(std::span<const CheckedTable> tables,
                                            std::span<const ReferenceText> references);

// Per table, the ids below its list's count for which the table answers no
// text: the list has none and neither has the section of `document` (the
// language resource document; null: none), read as the program reads it.
// Ids whose reference text is null, and the ids of a sparse table without a
// reference text, are left out. Tables in order, ids ascending.
std::vector<TextProblem> FindMissingTexts(std::span<const CheckedTable> tables,
                                          std::span<const ReferenceText> references,
                                          const nlohmann::json* document);

// One line (UTF-8, no line end): "app 14: ..." naming the table and the id.
std::string DescribeTextProblem(const TextProblem& problem);

// The whole check: writes one line per differing reference text, then one
// per id without text, then the count; or, when all is well, one line
// saying so. Returns 1 when there was any problem, else 0 (the exit code of
// "gametool texts").
int ReportTextProblems(std::span<const CheckedTable> tables,
                       std::span<const ReferenceText> references, const nlohmann::json* document,
                       std::ostream& out);
