// The game's entry point.

#include <cstdio>
#include <cstring>

#include "base/process_locale.h"
#include "version.h"

int main(int argc, char** argv) {
    // The language settings decide the process locale and the ANSI code page
    // before any file name or text conversion is made.
    InitUtf8FormatLocale();
    InitProcessLocale();

    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("orbelle_4 %s\n", ORBELLE_VERSION_STRING);
            return 0;
        }
    }
    // The application shell is not built yet: say what this build is and stop.
    std::printf("orbelle_4 %s\n", ORBELLE_VERSION_STRING);
    return 0;
}
