/*
 * Collects the log and "support.txt" into one clipboard text and opens a mail whose subject and
 * body are already filled in. SendSupportMail drives both halves: SupportClipboardText reads each
 * file through FileBytes and decodes it with DecodeSupportText, then SupportMailAddress escapes
 * the texts and builds the address. The clipboard comes first, so that the text is ready to paste
 * when the mail window appears. A failed step is logged or yields an empty text and does not stop
 * the steps after it.
 */
#include "shell/support_mail.h"

#include <optional>

#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/log.h"
#include "base/text/localized_text.h"
#include "base/text/product_info.h"
#include "base/trans_code.h"
#include "platform/codepage.h"
#include "platform/format.h"
#include "platform/shell_open.h"
#include "platform/window.h"
#include "shell/dialog_utilities.h"
#include "support_address.h"  // generated: the build's support address

namespace shell {

namespace {

// Both capacities count the closing zero, so at most 1023 and 4095 escaped characters fit. An
// escaped character uses up three of them.
constexpr int kSubjectCapacity = 1024;
constexpr int kBodyCapacity = 4096;

// Every character accepted here is below 0x80, which is why two hexadecimal digits are enough for
// the escape. "%" must be among them, or a literal one would read as the start of an escape, and
// "&" would begin another field of the address.
bool EscapedInMailto(char16_t c) {
    if (c <= 0x20)
        return true;
    switch (c) {
        case 0x22:
        case 0x23:
        case 0x25:
        case 0x26:
        case 0x2F:
        case 0x3B:
        case 0x3C:
        case 0x3D:
        case 0x3E:
        case 0x3F:
        case 0x5B:
        case 0x5D:
        case 0x60:
        case 0x7B:
        case 0x7D:
            return true;
        default:
            return false;
    }
}

std::u16string Utf16Bytes(std::string_view bytes, bool big_endian) {
    std::u16string text;
    text.reserve(bytes.size() / 2);
    // The bound i + 1 leaves out an odd last byte, which cannot form a code unit. The bytes 41 00
    // become 0x0041 in little-endian order.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        text.push_back(static_cast<char16_t>(big_endian ? (a << 8 | b) : (b << 8 | a)));
    }
    return text;
}

// A whole file's bytes; empty when it cannot be read.
std::string FileBytes(const char16_t* path, bool localized) {
    if (!path || !*path || (localized && !FileExists(path, nullptr, nullptr)))
        return {};
    const platform::local_buffer block =
        localized ? LoadLocalizedFileOwned(path) : ReadWholeFileOwned(path);
    if (block.empty())
        return {};
    // Built from the block's size, not up to a zero, because UTF-16 text is full of zero bytes.
    return std::string(reinterpret_cast<const char*>(block.data()), block.size());
}

// `text` escaped into `capacity` characters; nullopt when it does not fit.
std::optional<std::u16string> Escaped(const std::u16string& text, int capacity) {
    std::u16string buffer(static_cast<std::size_t>(capacity), u'\0');
    const int written = UrlEscapeMailto(buffer.data(), capacity, text.c_str());
    if (written < 0)
        return std::nullopt;
    // Cuts the unused rest of the buffer, closing zero included, so that the string's length
    // equals the escaped text.
    buffer.resize(static_cast<std::size_t>(written));
    return buffer;
}

}  // namespace

int UrlEscapeMailto(char16_t* destination, int capacity, const char16_t* source) {
    // Not even the closing zero fits in an empty destination.
    if (!destination || !source || capacity <= 0)
        return -1;
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    int written = 0;
    for (const char16_t* p = source; *p; ++p) {
        const bool escape = EscapedInMailto(*p);
        const int need = escape ? 3 : 1;
        // One place is held back for the zero: a single space needs "%20", which fits a capacity
        // of 4 but not of 3.
        if (written + need > capacity - 1) {
            // On failure the destination still ends properly and holds only whole escapes, as the
            // room for all three characters is checked before the first is written.
            destination[std::min(written, capacity - 1)] = u'\0';
            return -1;
        }
        if (escape) {
            destination[written++] = u'%';
            // High digit first: "/" is 0x2F and becomes "%2f".
            destination[written++] = kHex[(*p >> 4) & 0xF];
            destination[written++] = kHex[*p & 0xF];
        } else {
            destination[written++] = *p;
        }
    }
    destination[written] = u'\0';
    return written;
}

std::u16string DecodeSupportText(std::string_view bytes) {
    // Marks are tested before the plain UTF-8 attempt, since a UTF-8 mark is itself valid UTF-8
    // and would otherwise stay in the text. After a mark there is no fallback: bytes that fail to
    // convert give an empty text.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return platform::utf8_to_utf16(bytes.substr(3)).value_or(std::u16string());
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE")
        return Utf16Bytes(bytes.substr(2), false);
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF")
        return Utf16Bytes(bytes.substr(2), true);
    // Tried ahead of the code page because the check can fail: a lone byte E9 is not valid UTF-8
    // and moves on, whereas a single-byte code page would accept most UTF-8 text and garble it.
    if (std::optional<std::u16string> utf8 = platform::utf8_to_utf16(bytes, true))
        return *utf8;
    return platform::to_utf16(TRANS_CODE::GetThreadAnsiCodePage(), bytes)
        .value_or(std::u16string());
}

std::u16string SupportClipboardText() {
    // Mend: the log (UTF-16 with its mark) and "support.txt" (of any
    // encoding) were joined as raw bytes; each is decoded and the texts
    // joined, so the clipboard holds one readable text.
    std::u16string text = DecodeSupportText(FileBytes(GetLogFilePath(), false));
    const char16_t* support = CreateFileName(GetReadKindTable(), 3, u"support.txt");
    // No separator is put between the two texts. FileBytes copes with a null or empty path, so the
    // name needs no check here.
    text += DecodeSupportText(FileBytes(support, true));
    return text;
}

std::u16string SupportMailAddress(std::u16string_view address, std::u16string_view name) {
    const std::u16string subject =
        platform::format(u"%s:%s", std::u16string(name), std::u16string(ApplicationText(159)));
    const std::u16string shown_subject = Escaped(subject, kSubjectCapacity).value_or(subject);
    const std::u16string body =
        Escaped(std::u16string(ApplicationText(149)), kBodyCapacity).value_or(std::u16string());
    // The address goes in as given; only subject and body pass through the escaping.
    return platform::format(u"mailto:%s?subject=%s&body=%s", std::u16string(address), shown_subject,
                            body);
}

std::intptr_t SendSupportMail(void*) {
    if (!platform::window::set_clipboard_text(SupportClipboardText()))
        LogPrintfW(u"%s: %s", u"SendSupportMail", u"the clipboard could not be set");
    const int answer =
        platform::shell_open(SupportMailAddress(ORBELLE_SUPPORT_MAIL_ADDRESS, GetProductInfo()));
    // Follows the ShellExecute convention, where values up to 32 are errors. The value is returned
    // unchanged, so the caller can make the same test.
    if (answer <= 32)
        LogPrintfW(u"%s: %s", u"SendSupportMail", u"the mail program could not be opened");
    return answer;
}

}  // namespace shell
