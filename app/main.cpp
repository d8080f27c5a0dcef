// The game's entry point.

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/process_locale.h"
#include "platform/path.h"
#include "version.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("orbelle_4 %s\n", ORBELLE_VERSION_STRING);
            return 0;
        }
        if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
            // The folder that holds the language files and the packed
            // archives; the executable's own folder by default.
            std::error_code ec;
            const std::filesystem::path folder = std::filesystem::absolute(argv[++i], ec);
            if (ec || !std::filesystem::is_directory(folder, ec)) {
                std::fprintf(stderr, "orbelle_4: --data: no such folder \"%s\"\n", argv[i]);
                return 2;
            }
            platform::set_program_folder(platform::from_native(folder.native()));
        }
    }

    // The language settings decide the process locale and the ANSI code page
    // before any file name or text conversion is made.
    InitUtf8FormatLocale();
    InitProcessLocale();

    // The application shell is not built yet: say what this build is and stop.
    std::printf("orbelle_4 %s\n", ORBELLE_VERSION_STRING);
    return 0;
}
