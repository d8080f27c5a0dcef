// The battle's document inside a saved game (battle/rules/save/battle_document.h):
// parsed, restored on a battle that the kit's harness makes (once; a second
// restore is refused), every unit and floor-object record made into an
// object of an in-memory unit row, and the restored battle written again
// into a document that parses.
//
// Input: the bytes of the "battle" member of a saved game.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "battle/rules/save/battle_save.h"
#include "battle/rules/save/unit_restore.h"
#include "battle/state/system.h"
#include "fuzz/fuzz_support.h"
#include "gamedata/sections/section_values.h"
#include "tlib/tdl_writer.h"
#include "tools/battle_kit/state/unit_rows.h"
#include "tools/battle_kit/system_harness.h"

namespace {

namespace battle = tavrin::battle;
using fuzz_support::Check;

void make_each(battle::system_t& system, const tavrin::tdl::node_t& list, bool units) {
    const tavrin::info::unitinf_t person = battle_kit::unit_row({.id = 10});
    const tavrin::info::unitinf_t trap = battle_kit::unit_row({.id = 600, .kind = 3});
    const auto* array = list.array();
    if (array == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < array->size() && i < 64; ++i) {
        const tavrin::tdl::node_t& saved = tavrin::data::element(list, i);
        if (units) {
            (void)battle::save::restore_unit(saved, &system, *system.serial_counter, &person, 0.0);
        } else {
            Check(battle::save::restore_floor_object(saved, &system, *system.serial_counter,
                                                     &trap) != nullptr);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::vector<std::uint8_t> document(bytes, bytes + size);
    const tavrin::tdl::node_t root = battle::parse_battle_document(document);
    if (!root.is_object()) {
        return 0;
    }
    battle_kit::system_harness_t rig;
    rig.fill_hooks();
    battle::system_t& system = rig.make(false);
    Check(system.restore(root, 0.0));
    Check(!system.restore(root, 0.0));
    if (const tavrin::tdl::node_t* units = tavrin::data::member(root, "units")) {
        make_each(system, *units, true);
    }
    if (const tavrin::tdl::node_t* lowers = tavrin::data::member(root, "lowers")) {
        make_each(system, *lowers, false);
    }
    tavrin::tdl::writer_t writer = tavrin::tdl::writer_t::open_object();
    Check(system.serialize(writer));
    const std::vector<std::uint8_t> again = writer.finish();
    Check(battle::parse_battle_document(again).is_object());
    return 0;
}
