// Table files (tlib/fld_file.h): the header check over a file image for a
// record size the input picks, and the game's typed tables loaded from
// "data\NAME.dat" as the program loads them (header check, then sorting).

#include <cstring>

#include "fuzz/fuzz_support.h"
#include "platform/local_buffer.h"
#include "tlib/fld_file.h"
#include "tlib/info_tables.h"

using namespace tavrin;

namespace {

template <class Table>
void LoadTyped(const char16_t* name) {
    Table table(name);
    table.ensure_loaded();
    std::uint64_t sum = 0;
    for (const auto& record : table)
        sum += static_cast<std::uint8_t>(*reinterpret_cast<const std::byte*>(&record));
    (void)sum;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::UseWorkFolderAsProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::Input input(data, size);
    const std::size_t record_size = input.Byte();
    const std::span<const std::uint8_t> file = input.Rest();

    platform::local_buffer image = platform::local_buffer::allocate(file.size() + 4);
    if (!image)
        return 0;
    std::memcpy(image.data(), file.data(), file.size());
    const fld::checked_records_t found =
        fld::check_header(image.data(), image.data() + file.size(), u"fuzz", record_size);
    if (found.records != nullptr) {
        // The records must lie inside the image.
        const std::byte* last = found.records + found.count * record_size;
        if (found.records < image.data() || last > image.data() + file.size())
            __builtin_trap();
    }

    fuzz_support::WriteWorkFile("data/fuzz.dat", file);
    switch (record_size % 3) {
        case 0:
            LoadTyped<info::unit_table_t>(u"fuzz");
            break;
        case 1:
            LoadTyped<info::skill_table_t>(u"fuzz");
            break;
        default:
            LoadTyped<info::raceno_table_t>(u"fuzz");
            break;
    }
    return 0;
}
