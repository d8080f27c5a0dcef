/*
 * Compares the built-in text lists with the reference texts, looks for ids that have no text, and
 * reports both. ProgramTextTables supplies the tables; ReportTextProblems runs FindDifferingTexts
 * and FindMissingTexts over them, joins the results and writes each through DescribeTextProblem. A
 * problem holds plain pointers to section names and texts, so the lists and references must
 * outlive it.
 */
#include "tools/text_check/text_check.h"

#include <algorithm>
#include <ostream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/text/localized_text.h"
#include "base/text_convert.h"
#include "tools/text_check/reference_texts.h"

namespace {

// Compares contents, not addresses. Null equals only null, so an empty text and a missing one
// count as different.
bool SameText(const char16_t* a, const char16_t* b) {
    if (!a || !b)
        return a == b;
    return std::u16string_view(a) == std::u16string_view(b);
}

// The result points into the caller's span; null means the table is not among those checked.
const CheckedTable* FindTable(std::span<const CheckedTable> tables, TextTable table) {
    const auto it = std::find_if(tables.begin(), tables.end(),
                                 [&](const CheckedTable& t) { return t.table == table; });
    return it == tables.end() ? nullptr : &*it;
}

const char* SectionName(std::span<const CheckedTable> tables, TextTable table) {
    if (const CheckedTable* t = FindTable(tables, table))
        return t->section;
    // A reference may belong to a table that is not being checked; its section name then comes
    // from the program's own table, so that the report can still name it.
    return GetTextTablePair(table).table.section();
}

// The text quoted for a report: in double quotes, with line breaks, tabs,
// backslashes and quotes written as escapes; "no text" for null.
std::string Quoted(const char16_t* text) {
    // Left without quotes, so that it cannot be mistaken for a text that reads "no text".
    if (!text)
        return "no text";
    const std::string utf8(reinterpret_cast<const char*>(WideToUtf8(text)));
    std::string out = "\"";
    // Going byte by byte is enough: the bytes of a multi-byte UTF-8 character are all 0x80 or
    // above, so they match none of the cases and pass unchanged.
    for (const char c : utf8) {
        switch (c) {
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

}  // namespace

std::vector<CheckedTable> ProgramTextTables() {
    std::vector<CheckedTable> tables;
    // Relies on the TextTable values running from 0 to kTextTableCount - 1 without gaps.
    for (int i = 0; i < kTextTableCount; ++i) {
        const auto table = static_cast<TextTable>(i);
        const TextTablePair& pair = GetTextTablePair(table);
        tables.push_back({table, pair.table.section(), pair.fallback, table == TextTable::app});
    }
    return tables;
}

std::vector<TextProblem> FindDifferingTexts(std::span<const CheckedTable> tables,
                                            std::span<const ReferenceText> references) {
    std::vector<TextProblem> problems;
    for (const ReferenceText& reference : references) {
        const CheckedTable* table = FindTable(tables, reference.table);
        // Stays null for an unknown table or an id past the list; with a count of 10, id 10 is
        // already outside. If the reference is null too, that is a match and no problem.
        const char16_t* found = nullptr;
        if (table && reference.id < table->list.count)
            found = table->list.texts[reference.id];
        if (!SameText(found, reference.text)) {
            problems.push_back({TextProblem::Kind::differs, SectionName(tables, reference.table),
                                reference.id, reference.text, found});
        }
    }
    return problems;
}

std::vector<TextProblem> FindMissingTexts(std::span<const CheckedTable> tables,
                                          std::span<const ReferenceText> references,
                                          const nlohmann::json* document) {
    std::vector<TextProblem> problems;
    for (const CheckedTable& table : tables) {
        // A pair of its own, loaded from `document` as the program loads its
        // tables, so the answers are the ones the program would give.
        TextTablePair pair(table.section, table.list);
        pair.table.load(document);
        for (std::uint32_t id = 0; id < table.list.count; ++id) {
            // An answer from either the document or the built-in list will do; where it came from
            // does not matter here.
            if (LocalizedTextTable::get(pair, id))
                continue;
            const auto reference = std::find_if(
                references.begin(), references.end(),
                [&](const ReferenceText& r) { return r.table == table.table && r.id == id; });
            // An id without a reference is excused only in a sparse table, and one with a
            // reference only when that reference is null. A sparse table therefore still reports a
            // missing id whose reference has a text.
            if (reference == references.end() ? table.sparse : reference->text == nullptr)
                continue;
            // The two text pointers keep their null defaults; DescribeTextProblem does not read
            // them for this kind.
            problems.push_back({TextProblem::Kind::no_text, table.section, id});
        }
    }
    return problems;
}

std::string DescribeTextProblem(const TextProblem& problem) {
    std::string line = std::string(problem.section) + " " + std::to_string(problem.id) + ": ";
    if (problem.kind == TextProblem::Kind::no_text)
        return line + "no text in the built-in list nor in the language file";
    return line + "the built-in list has " + Quoted(problem.found) + " where " +
           Quoted(problem.expected) + " is expected";
}

int ReportTextProblems(std::span<const CheckedTable> tables,
                       std::span<const ReferenceText> references, const nlohmann::json* document,
                       std::ostream& out) {
    // An id can appear in both lists: when its list entry is null, its reference has a text and
    // the document has none, it is reported and counted twice.
    std::vector<TextProblem> problems = FindDifferingTexts(tables, references);
    const std::vector<TextProblem> missing = FindMissingTexts(tables, references, document);
    problems.insert(problems.end(), missing.begin(), missing.end());
    for (const TextProblem& problem : problems)
        out << DescribeTextProblem(problem) << "\n";
    if (!problems.empty()) {
        out << problems.size() << (problems.size() == 1 ? " problem" : " problems") << "\n";
        return 1;
    }
    out << tables.size() << " tables complete; " << references.size()
        << " reference texts held word for word\n";
    return 0;
}
