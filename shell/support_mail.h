#pragma once

// The support mail ("Send a Support Email" on the safe-start notice and
// menu command 41026): the log of the previous run and "support.txt" go on
// the clipboard, and the mail program opens a "mailto:" address with the
// subject and the pasting advice.

#include <cstdint>
#include <string>
#include <string_view>

namespace shell {

// Percent-escapes `source` for a "mailto:" address into `destination` of
// `capacity` characters: the characters 0x00-0x20 and " # % & / ; < = > ? [
// ] ` { } become "%" and two lower-case hexadecimal digits, every other
// character (those above 0x7F too) is copied. Returns the characters
// written (the destination then ends with a zero), or -1 when a character
// does not fit with one character left for the zero, or when the
// destination or the source is null or the capacity below one.
int UrlEscapeMailto(char16_t* destination, int capacity, const char16_t* source);

// Text bytes of a file of unknown encoding as UTF-16: a byte-order mark
// (UTF-8, UTF-16 little or big endian) decides and is dropped; without one,
// UTF-8 when the bytes are valid UTF-8, else the language's code page.
std::u16string DecodeSupportText(std::string_view bytes);

// The clipboard's text: the log file's text followed by "support.txt"'s
// (a file that cannot be read adds nothing).
std::u16string SupportClipboardText();

// The mail's "mailto:" address for `address`: the subject "%s:%s" of the
// display name `name` and application text 159 escaped into 1024
// characters (when it does not fit, unescaped), the body application text
// 149 escaped into 4096 characters (when it does not fit, empty).
std::u16string SupportMailAddress(std::u16string_view address, std::u16string_view name);

// The action: the clipboard (failing that, the rest goes on), then the mail
// program with the support address of the build. The shell's answer for
// the mail program (above 32: started).
std::intptr_t SendSupportMail(void* owner);

}  // namespace shell
