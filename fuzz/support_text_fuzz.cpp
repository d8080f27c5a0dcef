// The support mail's texts (shell/support_mail.h): bytes of a log or a
// "support.txt" of any encoding decoded for the clipboard, and any text
// escaped for a "mailto:" address into destinations of every small size.

#include <string>

#include "fuzz/fuzz_support.h"
#include "shell/support_mail.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::UseWorkFolderAsProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::Input input(data, size);
    const int capacity = input.Byte();
    const std::span<const std::uint8_t> rest = input.Rest();
    const std::string bytes(rest.begin(), rest.end());
    const std::u16string text = shell::DecodeSupportText(bytes);
    fuzz_support::Check(text.size() <= bytes.size());

    // Up to the first zero unit, as the escaping reads its source.
    const std::u16string source(text.c_str());
    std::u16string buffer(static_cast<std::size_t>(capacity) + 1, u'#');
    const int written = shell::UrlEscapeMailto(buffer.data(), capacity, source.c_str());
    fuzz_support::Check(written >= -1 && written < std::max(capacity, 1));
    if (written >= 0) {
        fuzz_support::Check(buffer[static_cast<std::size_t>(written)] == u'\0');
        fuzz_support::Check(static_cast<std::size_t>(written) >= source.size());
    }
    fuzz_support::Check(buffer[static_cast<std::size_t>(capacity)] == u'#');
    (void)shell::SupportMailAddress(u"a@b", source);
    return 0;
}
