// The saved records of floor objects (battle/rules/unit/lower.h): a record read
// into the restore records of a plain floor object and of a trap, the
// objects made from them and written again, which must read back to the
// same values.
//
// Input: one value-format document, the saved record.

#include <cstdint>
#include <vector>

#include "battle/rules/unit/lower.h"
#include "fuzz/fuzz_support.h"
#include "tlib/tdl_node.h"
#include "tlib/tdl_reader.h"
#include "tlib/tdl_writer.h"
#include "tlib/unit_record.h"

namespace unit = tavrin::battle::unit;

namespace {

tavrin::tdl::node_t parse(const std::vector<std::uint8_t>& bytes) {
    const std::uint8_t* cursor = bytes.data();
    return tavrin::tdl::parse_tree(cursor, bytes.data() + bytes.size(), false);
}

std::vector<std::uint8_t> write(const unit::object_t& object) {
    auto writer = tavrin::tdl::writer_t::open_object();
    object.serialize(writer);
    return writer.finish();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static const tavrin::info::unitinf_t record{};
    const std::vector<std::uint8_t> input(bytes, bytes + size);
    const tavrin::tdl::node_t saved = parse(input);

    std::uint32_t counter = 0xFFFFFF;
    const unit::trap_init_record_t trap =
        unit::make_trap_restore_record(nullptr, counter, &record, saved);
    fuzz_support::Check(trap.serial == 0x20FFFFFFu && counter == 0x1000000u);
    const unit::lower_init_record_t plain =
        unit::make_lower_restore_record(nullptr, counter, &record, saved);
    fuzz_support::Check(plain.serial == 0x20000000u && plain.x == trap.x && plain.y == trap.y);

    // Written again and read back: the same values. (A tree reads its
    // document in place: the bytes stay while it is used.)
    const std::vector<std::uint8_t> trap_bytes = write(unit::ltrap_t(trap));
    const tavrin::tdl::node_t again = parse(trap_bytes);
    const unit::trap_init_record_t reread =
        unit::make_trap_restore_record(nullptr, counter, &record, again);
    fuzz_support::Check(reread.x == trap.x && reread.y == trap.y && reread.no == trap.no &&
                        reread.ext == trap.ext && reread.rem == trap.rem);
    const std::vector<std::uint8_t> plain_bytes = write(unit::lower_t(plain));
    const tavrin::tdl::node_t plain_again = parse(plain_bytes);
    const unit::lower_init_record_t plain_reread =
        unit::make_lower_restore_record(nullptr, counter, &record, plain_again);
    fuzz_support::Check(plain_reread.x == plain.x && plain_reread.y == plain.y);
    return 0;
}
