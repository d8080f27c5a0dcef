#pragma once

// What the update server says about an update: the lines of its answer after
// the first token, kept by field number in answer order, and the file names
// the download gives the files it lists.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// The field numbers of an update answer's keys.
enum class UpdateField : std::int32_t {
    kName = 0,      // "name": display name of the update
    kMajor = 1,     // "major"
    kMinor = 2,     // "minor"
    kRevision = 3,  // "revision": 0 shows as a space, 1 as "a", ...
    kFile = 4,      // "file": URL of one file to download (may repeat)
    kExec = 5,      // "exec": URL naming the downloaded file to start
};

// The parsed answer: field number to value text, in answer order.
class UpdateInfo {
public:
    // Appends the answer's lines after its first token: LF-separated lines,
    // each compared without regard to case against "name", "major", "minor",
    // "revision", "file" and "exec" in that order as a prefix followed
    // directly by "="; the value is the rest of the line (a CR before the
    // LF stays in it). Other lines are ignored. The text ends at its first
    // NUL.
    void AddAnswer(std::string_view answer);
    void Add(UpdateField field, std::string value);
    void Clear() { values_.clear(); }
    bool Empty() const { return values_.empty(); }

    // The first value of the field; "" when there is none.
    std::string First(UpdateField field) const;
    // The last value of the field read as a decimal number and taken as a
    // 16-bit value; 0 when there is none.
    std::uint16_t LastNumber(UpdateField field) const;
    // Every value of the field, in answer order.
    std::multimap<std::int32_t, std::string>::const_iterator begin() const {
        return values_.begin();
    }
    std::multimap<std::int32_t, std::string>::const_iterator end() const { return values_.end(); }
    std::size_t Count(UpdateField field) const;

    // The revision as the question shows it: 0 a space, 1 "a", 2 "b", ...
    // (the character code is cut to 16 bits).
    char16_t RevisionCharacter() const;

private:
    std::multimap<std::int32_t, std::string> values_;
};

// The file name that a download URL gives its file: the part after the last
// "/" with the query ("?...") and fragment ("#...") dropped. Only a plain
// name is taken: empty, ".", "..", a name holding "\" or a control
// character gives nullopt.
std::optional<std::string> UpdateFileName(std::string_view url);

// The upload answer of the information server: a decimal code, a space, a
// message and an end of line.
struct UploadAnswer {
    bool has_code = false;  // false: no code at all
    std::int32_t code = 0;
    std::string message;  // up to the first CR or LF after the first space
};
UploadAnswer ParseUploadAnswer(std::string_view answer);
