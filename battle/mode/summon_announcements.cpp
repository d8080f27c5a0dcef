/*
 * Announces deviltry skills that the party gains when summons are added. It reads the party's
 * skill ids, advances the party counter, reads them again, and logs the ids found only in the
 * second list. The two reads must stay on either side of the counter change, or there is no
 * difference to report.
 */
#include "battle/mode/summon_announcements.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/driver/driver.h"
#include "battle/presentation/interface/interface.h"
#include "battle/state/data/globals.h"
#include "battle/state/system.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/small_records.h"

namespace tavrin::battle {

namespace {

constexpr std::int32_t summons_text_key = 240;

// The skill ids of the index's entries that have a record, in list order.
std::vector<std::int32_t> index_skills(const info::deviltry_index_t* index) {
    std::vector<std::int32_t> out;
    if (index != nullptr) {
        for (const info::skill_entry_t& entry : index->entries()) {
            if (entry.entry) {
                out.push_back(entry.entry.skill_id());
            }
        }
    }
    return out;
}

}  // namespace

void added_summons(system_t& system) {
    const std::vector<std::int32_t> before = index_skills(system.deviltry_for_party());
    if (system.globals != nullptr) {
        std::int32_t& counter = system.globals->kept.party_change_counter;
        // The sum is unsigned so that a counter at 2147483647 wraps to the lowest value instead of
        // overflowing, which is undefined for signed integers.
        counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1u);
    }
    const std::vector<std::int32_t> after = index_skills(system.deviltry_for_party());
    Interface::interface_t* facade = system.interface_view;
    if (facade == nullptr) {
        return;
    }
    const std::uint64_t stamp = system.globals != nullptr ? system.globals->kept.act_serial : 0;
    // With `before` {5, 9} and `after` {5, 7, 9, 12}, lines for 7 and then 12 are pushed.
    for (const std::int32_t id : after) {
        if (std::find(before.begin(), before.end(), id) != before.end()) {
            continue;
        }
        bttext::message_t message(bttext::plain_text(summons_text_key, 0));
        // The view points into a temporary string that lives only until this statement ends.
        message.replace(1, std::u16string_view(bttext::wide_text(bttext::find(1, id)).c_str()),
                        bttext::skill_colour);
        const std::u16string text = message.str();
        facade->container()->push(facade->log(stamp, Interface::interface_t::text_t(text.c_str())));
    }
}

}  // namespace tavrin::battle
