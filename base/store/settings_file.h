#pragma once

// The text form of the settings file that stands in for the registry key of
// the current user. UTF-8 lines, modelled on registry export files:
//
//   ; a comment
//   "Language"=dword:00000011          REG_DWORD (4), 4 bytes
//   [main]
//   "WindowRect"=hex:00,00,20,03,...   REG_BINARY (3)
//   [voice]
//   "Name"="text"                      REG_SZ (1) whose data ends with its one NUL
//   "Odd"=hex(1):41,00                 any other type, a DWORD that is not 4
//                                      bytes, an SZ that is not NUL-terminated
//   @=dword:00000000                   the value with the empty name
//
// Values before the first section header belong to the product key itself,
// the empty section ("[]" names it too). Names of sections and values compare
// without regard to case, one UTF-16 unit at a time. Quoted names and texts
// and section headers take the escapes \\ \" \] \n \r \t and \uXXXX (one
// UTF-16 unit, so a NUL, a control character or an unpaired surrogate
// survives). Hex lists are two-digit bytes joined by commas.
//
// Reading never fails: a line that cannot be read is kept as it stands and
// reported, a value given twice in a section keeps the later data, a section
// header given twice continues the first one. Comments and unreadable lines
// are written back where they were, so a hand edit with a typo is not lost;
// after an unreadable section header every line up to the next header is kept
// but never found.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace settings_file {

inline constexpr std::uint32_t kTypeSz = 1;
inline constexpr std::uint32_t kTypeBinary = 3;
inline constexpr std::uint32_t kTypeDword = 4;

struct entry_t {
    bool is_value = true;  // false: a line kept as it stands (`line`)
    std::u16string name;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    std::string line;
};

struct section_t {
    std::u16string name;   // "" for the product key
    bool readable = true;  // false: its header could not be read (entries[0] keeps it)
    std::vector<entry_t> entries;
};

struct problem_t {
    std::size_t line;  // 1-based
    std::string reason;
};

class document_t {
public:
    document_t();  // just the product key, empty

    // The section of that name (case-insensitive), or null.
    section_t* find_section(std::u16string_view name);
    const section_t* find_section(std::u16string_view name) const;
    // The section, appended when missing.
    section_t& make_section(std::u16string_view name);

    // The value of that name in `section` (case-insensitive), or null.
    static entry_t* find_value(section_t& section, std::u16string_view name);
    static const entry_t* find_value(const section_t& section, std::u16string_view name);

    // The sections in file order; sections()[0] is the product key.
    std::vector<section_t>& sections() { return sections_; }
    const std::vector<section_t>& sections() const { return sections_; }

private:
    std::vector<section_t> sections_;
};

// True when the names are equal without regard to case (simple upper-case
// mapping of each UTF-16 unit).
bool names_equal(std::u16string_view a, std::u16string_view b);

// Reads a settings text; lines that could not be read are described in
// `problems` (may be null). A leading UTF-8 byte-order mark and CR LF line
// ends are accepted.
document_t parse(std::string_view text, std::vector<problem_t>* problems);

// The text of a document; parse(write(d)) gives back d's sections and values.
std::string write(const document_t& doc);

}  // namespace settings_file
