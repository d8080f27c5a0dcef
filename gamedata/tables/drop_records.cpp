/*
 * Scans the records of a drop table for a step of 0 and sums up what it finds in a single warning
 * line, so that a table with many such records does not flood the log.
 */
#include "gamedata/tables/drop_records.h"

#include <cstddef>

#include "base/logstream.h"
#include "platform/format.h"

namespace tavrin::info {
namespace {

// Where the check reports from, in the "file(line): warning: " form of the
// validating readers.
constexpr char16_t module_name[] = u"gamedata/drops";
constexpr int line_step_zero = 1;

}  // namespace

void droppedinf_t::step_check_t::operator()(const droppedinf_t* first, const droppedinf_t* last,
                                            const char16_t* table) const {
    std::size_t count = 0;
    const droppedinf_t* first_found = nullptr;
    for (const droppedinf_t* record = first; record != last; ++record) {
        if (record->step() == 0) {
            ++count;
            // Keeps the earliest record in table order; later ones only raise the count.
            if (first_found == nullptr) {
                first_found = record;
            }
        }
    }
    // Returning here also guards the dereference below: first_found is non-null exactly when count
    // is above 0.
    if (count == 0) {
        return;
    }
    LOG::get_logstream() << module_name << u'(' << line_step_zero << u"): warning: "
                         << (table != nullptr ? table : u"") << u" " << count
                         << u" record(s) with step 0, listed at their first level only; first "
                         << platform::format(u"0x%08x", first_found->id()) << LOG::endl;
}

}  // namespace tavrin::info
