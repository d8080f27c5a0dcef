/*
 * Lists the objects lying on a battle's floor and the contents of the bag as lines of text. The
 * floor objects are first gathered without repeats from the system's list, then sorted and
 * described; the bag's entries follow in their stored order. Nothing is changed in the battle or
 * the bag, and each half prints a "none" line when it has nothing to show.
 */
#include "tools/battle_kit/floor_dump.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/state/system.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "tlib/unit_record.h"

namespace battle_kit {

namespace {

std::string floor_dump_hex32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08" PRIX32, value);
    return text;
}

}  // namespace

std::vector<std::string> dump_floor_objects(tavrin::battle::system_t& system,
                                            const tavrin::data::item_list_t& bag) {
    namespace unit = tavrin::battle::unit;
    std::vector<std::shared_ptr<unit::lower_t>> objects;
    if (system.lowers != nullptr) {
        for (const auto& entry : system.lowers->entries()) {
            // Several entries may point to the same object, so it is compared by pointer and
            // listed once; entries without an object are skipped.
            if (entry.object != nullptr &&
                std::find(objects.begin(), objects.end(), entry.object) == objects.end()) {
                objects.push_back(entry.object);
            }
        }
    }
    // Sorting by serial makes the output independent of the order in which the system keeps its
    // entries.
    std::sort(objects.begin(), objects.end(),
              [](const auto& a, const auto& b) { return a->serial < b->serial; });
    std::vector<std::string> lines;
    for (const auto& object : objects) {
        // The casts decide the label. What is neither item nor trap becomes "object", and whatever
        // is not an item shows "-" as its count.
        const auto* item = dynamic_cast<const unit::litem_t*>(object.get());
        const char* kind = item != nullptr                                               ? "item"
                           : dynamic_cast<const unit::ltrap_t*>(object.get()) != nullptr ? "trap"
                                                                                         : "object";
        const auto area = object->area();
        // An object without a record prints as record 0x00000000.
        const std::int32_t record = object->record != nullptr ? object->record->id() : 0;
        lines.push_back("floor: " + floor_dump_hex32(object->serial) + " " + kind + " at " +
                        std::to_string(area.x0) + "," + std::to_string(area.y0) + " record " +
                        floor_dump_hex32(static_cast<std::uint32_t>(record)) + " count " +
                        (item != nullptr ? std::to_string(item->item.count()) : "-"));
    }
    if (objects.empty()) {
        lines.emplace_back("floor: none");
    }
    // The flag is needed because a bag can have entries and still show none: those with id 0 are
    // passed over, so testing `entries` for emptiness would lose the "bag: none" line.
    bool any = false;
    for (const tavrin::data::item_t& entry : bag.entries) {
        if (entry.id == 0) {
            continue;
        }
        any = true;
        lines.push_back("bag: " + floor_dump_hex32(static_cast<std::uint32_t>(entry.id)) +
                        " count " + std::to_string(entry.count()));
    }
    if (!any) {
        lines.emplace_back("bag: none");
    }
    return lines;
}

}  // namespace battle_kit
