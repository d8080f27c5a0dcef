/*
 * Queues the fault text for the log, then prints an ASCII copy to stderr before any abort.
 */
#include "base/wiring_fault.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/log.h"

void ReportWiringFault(std::u16string_view what) {
    LogPrintfWQueued(u"error: %s", std::u16string(what));
    std::string narrow;
    // Works per UTF-16 unit, so a surrogate pair prints as two question marks.
    for (const char16_t c : what)
        narrow += c < 0x80 ? static_cast<char>(c) : '?';
    std::fprintf(stderr, "error: %s\n", narrow.c_str());
#ifndef NDEBUG
    std::abort();
#endif
}
