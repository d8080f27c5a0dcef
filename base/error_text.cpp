/*
 * Finds a fixed English message for a status value given as an HRESULT or a plain Win32 code. The
 * upper sixteen bits choose one of two constant tables, a linear search looks for the exact code,
 * and a miss falls back to one word chosen by the sign. The tables hold views of string literals,
 * so lookups share no mutable state and the caller gets its own copy of the text.
 */
#include "base/error_text.h"

#include <cstdint>
#include <string_view>

namespace {

struct CodeText {
    std::uint32_t code;
    std::string_view text;
};

// Win32 error codes (also reached through their facility-7 HRESULTs).
constexpr CodeText kWin32Texts[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough memory resources are available to process this command."},
    {13, "The data is invalid."},
    {14, "Not enough memory resources are available to complete this operation."},
    {18, "There are no more files."},
    {19, "The media is write protected."},
    {21, "The device is not ready."},
    {25, "The drive cannot locate a specific area or track on the disk."},
    {29, "The system cannot write to the specified device."},
    {30, "The system cannot read from the specified device."},
    {31, "A device attached to the system is not functioning."},
    {32, "The process cannot access the file because it is being used by another process."},
    {33,
     "The process cannot access the file because another process has locked a portion of the "
     "file."},
    {38, "Reached the end of the file."},
    {39, "The disk is full."},
    {50, "The request is not supported."},
    {80, "The file exists."},
    {87, "The parameter is incorrect."},
    {109, "The pipe has been ended."},
    {112, "There is not enough space on the disk."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {131, "An attempt was made to move the file pointer before the beginning of the file."},
    {145, "The directory is not empty."},
    {160, "One or more arguments are not correct."},
    {161, "The specified path is invalid."},
    {170, "The requested resource is in use."},
    {183, "Cannot create a file when that file already exists."},
    {206, "The filename or extension is too long."},
    {234, "More data is available."},
    {259, "No more data is available."},
    {267, "The directory name is invalid."},
    {1113, "No mapping for the Unicode character exists in the target multi-byte code page."},
    {1168, "Element not found."},
    {1460, "This operation returned because the timeout period expired."},
};

// HRESULTs of other facilities.
constexpr CodeText kHResultTexts[] = {
    {0x80004001u, "Not implemented"},
    {0x80004002u, "No such interface supported"},
    {0x80004003u, "Invalid pointer"},
    {0x80004004u, "Operation aborted"},
    {0x80004005u, "Unspecified error"},
    {0x8000000Bu, "The operation attempted to access data outside the valid range"},
    {0x8000FFFFu, "Catastrophic failure"},
};

// The array's length is deduced, so both tables share this search and a new row needs no count
// kept by hand. The first match wins: a second row with the same code would never be reached. The
// result points into the table itself, and null means that no row matched.
template <std::size_t N>
const std::string_view* Find(const CodeText (&table)[N], std::uint32_t code) {
    for (const CodeText& entry : table) {
        if (entry.code == code)
            return &entry.text;
    }
    return nullptr;
}

}  // namespace

std::string FormatErrorText(HRESULT code) {
    // As an unsigned value a negative HRESULT is at least 0x80000000, so it cannot pass the
    // small-code range test below.
    const auto bits = static_cast<std::uint32_t>(code);
    const std::string_view* text = nullptr;
    // The low half is the Win32 code: 0x80070005 leaves 5, which finds "Access is denied."
    if ((bits & 0xFFFF0000u) == 0x80070000u) {
        text = Find(kWin32Texts, bits & 0xFFFFu);
    } else if (bits <= 0xFFFFu) {
        text = Find(kWin32Texts, bits);
    } else {
        // The whole value must match here, so 0x00070005, with its top bit clear, finds nothing
        // and ends as "Success".
        text = Find(kHResultTexts, bits);
    }
    if (text)
        return std::string(*text);
    // The signed value decides: 7 has no row, so 0x80070007 gives "Error" and a plain 7 gives
    // "Success".
    return code < 0 ? "Error" : "Success";
}
