// The puppet definitions (puppet/definitions.h): a "btPuppet" document read
// into a store, every definition found again by its kind and name, and the
// store dumped (every field read back).

#include <cstdint>
#include <span>

#include "fuzz/fuzz_support.h"
#include "puppet/definitions.h"
#include "puppet/definitions_dump.h"

using tavrin::puppet::implement_t;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    implement_t::shared_t store;
    tavrin::puppet::load_definitions(store, std::span<const std::uint8_t>(data, size));
    std::size_t count = 0;
    for (const auto& [kind, names] : store.kinds) {
        count += names.size();
    }
    std::size_t found = 0;
    for (auto& [kind, names] : store.kinds) {
        for (auto& [name, definition] : names) {
            fuzz_support::Check(&store.definition(kind, name) == &definition);
            ++found;
        }
    }
    fuzz_support::Check(found == count);
    (void)tavrin::puppet::dump_definitions(store);
    return 0;
}
