// The settings store file (base/settings_file.h, base/registry.h): the text
// parsed, written back and parsed again, then the file read through the
// store's own calls, one of which changes it.

#include <string>
#include <string_view>

#include "base/store/registry.h"
#include "base/store/settings_file.h"
#include "fuzz/fuzz_support.h"

// The registry calls in the target take no path, so the program's folder must be the work folder
// before the first input for them to meet the settings.ini written there.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::UseWorkFolderAsProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The view carries its length and no terminating zero, so the parser has to stop at the size.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<settings_file::problem_t> problems;
    const settings_file::document_t doc = settings_file::parse(text, &problems);
    const std::string written = settings_file::write(doc);
    (void)settings_file::parse(written, nullptr);

    // The store gets the input bytes, not the rewritten text, so its own reading meets malformed
    // lines too.
    fuzz_support::WriteWorkFile("config/VelmarchWorks/orbelle_4_trial/settings.ini", {data, size});
    // Null and empty sections are separate cases; with the five names this makes 25 pairs.
    static const char16_t* const kSections[] = {nullptr, u"main", u"voice", u"custom", u""};
    static const char16_t* const kNames[] = {u"Language", u"WindowRect", u"KeyCustom", u"Name",
                                             u""};
    std::uint8_t buffer[256];
    for (const char16_t* section : kSections) {
        for (const char16_t* name : kNames) {
            (void)RegValueExists(section, name);
            // Each pair is read into 256 bytes, then with no buffer and size 0.
            std::uint32_t got = 0;
            (void)RegReadValue(section, name, buffer, sizeof buffer, &got);
            (void)RegReadValue(section, name, nullptr, 0, &got);
        }
    }
    ResetKeyCustom();
    for (int i = 0; i < kKeyCustomCount; ++i)
        (void)GetKeyCustom(i);
    (void)RegWriteDword(static_cast<std::uint32_t>(size), u"main", u"FuzzWrite");
    (void)RegDeleteSetting(u"voice", u"Name");
    return 0;
}
