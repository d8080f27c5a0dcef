/*
 * Widens the slot name byte by byte, null as empty, and reports a wiring fault.
 */
#include "base/hooks.h"

#include <string>

#include "base/wiring_fault.h"

void ReportHookReplaced(const char* name) {
    const std::string text = name ? name : "";
    ReportWiringFault(u"the hook slot \"" + std::u16string(text.begin(), text.end()) +
                      u"\" is filled twice");
}
