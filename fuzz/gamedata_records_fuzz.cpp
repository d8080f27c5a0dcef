// The game-data records (gamedata/tables/unit_records.h, skill_records.h,
// small_records.h): the tables loaded from "data\NAME.dat" as the game loads
// them, then every query built on their records run over what they hold.
//
// Input: a level byte, a 32-bit unlock word, then for each table of
// `table_names` in order a 32-bit length and that many bytes of its file.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "gamedata/tables/skill_records.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/tables/tables.h"
#include "gamedata/tables/unit_records.h"
#include "tlib/info_tables.h"

namespace info = tavrin::info;

namespace {

// The order is part of the input format. RecordsInput in make_seeds.cpp lists its files in the
// same order, so moving a name here makes stored seeds fill the wrong tables.
const char* const table_names[] = {"btUnit",      "btSkill",   "btGrow",     "btLevel",
                                   "btMaster",    "btCapture", "btDeviltry", "btCondition",
                                   "btExpansion", "btShop",    "btExchange", "btRaceNo"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::UseWorkFolderAsProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::Input input(data, size);
    const std::int32_t level = input.Byte();
    const auto unlock_bits = static_cast<std::int32_t>(input.U32());
    for (const char* name : table_names) {
        // Take hands out what is left when the length asks for more. A length of 1000 with 40
        // bytes remaining writes a 40-byte file, and each table after it then gets length 0 and an
        // empty file.
        const std::uint32_t length = input.U32();
        fuzz_support::WriteWorkFile(std::string("data/") + name + ".dat", input.Take(length));
    }
    // One process runs many inputs, so what the last one loaded has to go before the loops read
    // the files just written. The race-number table and the capture variants are dropped by their
    // own calls.
    info::invalidate_tables();
    info::raceno_table.invalidate();
    info::tables().capture_variants.clear();

    for (const info::unitinf_t& unit : info::unit_table) {
        (void)tavrin::data::compute_unit_stats(unit, level);
        (void)info::usable_from_bag(unit);
        (void)info::unitinf_t::kind_test(unit);
        (void)unit.fits_wearer(unit);
        (void)info::find_racenoinf(unit.id());
        // Null is a valid answer for a unit without variants; a variant that is found must belong
        // to the unit asked for.
        const info::captureinf_t* capture = info::max_grade_variant(unit.id());
        fuzz_support::Check(capture == nullptr || capture->unit_id() == unit.id());
        const std::vector<info::skill_entry_t> skills =
            info::learned_skills(unit.id(), level, level);
        // One master record has entry_count entries, so a longer list would mean an entry was
        // taken twice or read from outside the record.
        fuzz_support::Check(skills.size() <= info::masterinf_t::entry_count);
        for (const info::skill_entry_t& entry : skills)
            fuzz_support::Check(entry.entry.skill_id() != 0);
    }
    for (const info::skillinf_t& row : info::skill_table) {
        (void)info::is_flagged_kind(row);
        (void)info::target_mask_matches(row.target_mask(), row.u8_at(44), row.u8_at(45));
        const std::int32_t count = info::count_spec_resolve(row.count_spec(), level);
        fuzz_support::Check(count >= 0);
        (void)info::skill_refused(row, {row.u32_at(8), true, false, true, nullptr});
        (void)info::skill_affordable(row, level, level, row.u32_at(72));
        (void)info::skill_consumption(row, row.u32_at(72));
    }
    for (const info::masterinf_t& master : info::tables().master)
        (void)info::learned_skills(master.unit_id(), level, level);
    for (const info::captureinf_t& capture : info::tables().capture)
        (void)info::max_grade_variant(capture.unit_id());
    for (const info::shopinf_t& row : info::tables().shop) {
        for (std::int32_t selector = 0; selector < 3; ++selector)
            (void)info::shop_listing(selector, row.shop_id());
    }
    // The index is built twice from the same level and must come out equal, which catches an order
    // or a value that depends on anything besides the tables and the level.
    const info::deviltry_index_t index(level);
    fuzz_support::Check(index.main_count() <= index.entries().size());
    const info::deviltry_index_t again(level);
    fuzz_support::Check(again.entries() == index.entries() && again.gauge() == index.gauge());
    const std::int32_t row = info::expansion_row(unlock_bits);
    // -1 is allowed beside the rows 0 to 19.
    fuzz_support::Check(row >= -1 && row < 20);
    (void)info::expansion_price(unlock_bits);
    // Starts below zero on purpose, so the lookup also gets a level that no table row can stand
    // for.
    for (std::int32_t l = -1; l < 4; ++l)
        (void)info::exp_for_level(l);
    return 0;
}
