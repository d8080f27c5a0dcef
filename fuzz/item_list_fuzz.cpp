// The item lists of the saved game state (gamedata/state/item_list.h): a stored
// list read on first use, the list rules run over what it holds, and the
// list serialised again, which must read back to the same document.
//
// Input: a selector byte (the low two bits pick the bag, storage, delivery
// or another list; the rest picks the unit the equip rules ask for), then
// the list's blob. The unit table holds a few items of every kind.

#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "gamedata/state/item_list.h"
#include "gamedata/state/item_rules.h"
#include "gamedata/tables/tables.h"
#include "tlib/fld_writer.h"
#include "tlib/info_tables.h"

namespace data = tavrin::data;
namespace info = tavrin::info;

namespace {

info::unitinf_t record(std::int32_t id, std::int32_t kind, std::int32_t field24,
                       std::uint8_t flags_a) {
    info::unitinf_t u{};
    u.set_i32_at(0, id);
    u.set_i32_at(12, kind);
    u.set_i32_at(24, field24);
    u.bytes[68] = flags_a;
    return u;
}

// Units 10 and 20 with equip masks; potions (stack limit 5, known by
// default), herbs (99), a sword (class bits 2), armour with two append
// slots, always-cursed armour and a ring.
std::vector<info::unitinf_t> units() {
    info::unitinf_t hero = record(10, 0, 0, 0);
    hero.set_i32_at(20, 0x2);
    info::unitinf_t other = record(20, 0, 0, 0);
    other.set_i32_at(20, 0x1);
    return {hero,
            other,
            record(0x02000001, 6, 5, 0x01),
            record(0x02000002, 10, 99, 0x00),
            record(0x03000001, 7, 0x2, 0x01),
            record(0x04000001, 8, 0, 0x08),
            record(0x04000002, 8, 0, 0x04),
            record(0x05000001, 9, 0, 0x00)};
}

const data::section_codec_t<data::item_list_t>* const codecs[] = {
    &data::item_bag_codec, &data::item_storage_codec, &data::item_delivery_codec,
    &data::item_list_codec};

// Moves take one piece per step; a stored stack of millions would make the
// rules walk that long, so they run only on lists of ordinary counts.
bool small_counts(const data::item_list_t& list) {
    for (const data::item_t& entry : list.entries) {
        if (entry.count() > 1000) {
            return false;
        }
    }
    return list.entries.size() <= 256;
}

void run_rules(const data::item_list_t& read, std::int32_t unit) {
    data::item_list_t list = read;
    for (std::size_t i = 0; i < list.entries.size(); ++i) {
        const data::item_t& entry = list.entries[i];
        (void)list.can_add(entry);
        (void)list.can_equip(i, unit);
        (void)list.can_unequip(i);
        (void)list.can_erase(i);
        (void)list.find(entry.id, entry.level, unit);
        (void)entry.is_identified();
        (void)entry.use_value();
        fuzz_support::Check(!data::item_t::less(entry, entry));
    }
    (void)list.find_equipped(unit, 0);
    data::for_each_worn(list, unit, nullptr, false, [](const data::item_t&) {});
    if (!small_counts(list)) {
        return;
    }
    list.consolidate();
    data::item_list_t destination;
    destination.limit = static_cast<std::int32_t>(list.entries.size() / 2);
    std::int32_t asked = 0;
    const bool empties = destination.can_move_all(list, asked);
    std::int32_t moved = 0;
    fuzz_support::Check(destination.move_all(list, moved) == empties);
    fuzz_support::Check(moved == asked);
    if (!destination.entries.empty()) {
        (void)destination.equip(0, unit, true, [] { return false; });
        (void)destination.erase_one(0, false);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::UseWorkFolderAsProgram();
    const std::vector<info::unitinf_t> records = units();
    fuzz_support::WriteWorkFile("data/btUnit.dat", tavrin::fld::write_table_file(
                                                       tavrin::fld::file_version_t::fld1,
                                                       std::span<const info::unitinf_t>(records)));
    info::invalidate_tables();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    fuzz_support::Input input(bytes, size);
    const std::uint8_t selector = input.Byte();
    const std::span<const std::uint8_t> blob = input.Rest();
    const std::int32_t unit = (selector >> 2) % 3 * 10;

    data::item_list_section_t section(u"fuzz", *codecs[selector & 3]);
    section.set_blob(blob);
    const data::item_list_t read = section.get();
    run_rules(read, unit);

    // Serialised again, the list reads back to the same document.
    (void)section.get_for_change();
    const data::blob_t written = section.blob();
    data::item_list_section_t again(u"fuzz", *codecs[selector & 3]);
    again.set_blob(written);
    (void)again.get_for_change();
    fuzz_support::Check(again.blob() == written);
    return 0;
}
