/*
 * Converts the latest battle result and the drop random state to and from their save documents.
 * Both documents are arrays read by position, so each reader and its writer must keep the same
 * element order. The two readers treat a bad element differently: the result falls back to zero or
 * false, while the drop state leaves the field as it was.
 */
#include "gamedata/state/result_record.h"

#include "gamedata/sections/section_values.h"
#include "gamedata/state/saved_state.h"

namespace tavrin::data {
namespace {

void read_result(latest_result_t& result, const tdl::node_t& root) {
    const read_t<std::int32_t> outcome = read_int(element(root, 0));
    const read_t<std::int32_t> value = read_int(element(root, 1));
    const read_t<std::uint32_t> flags = read_uint(element(root, 2));
    const read_t<bool> boss = read_bool(element(root, 3));
    result.result = outcome.ok ? outcome.value : 0;
    result.value = value.ok ? value.value : 0;
    result.flags = flags.ok ? flags.value : 0;
    result.boss_alive = boss.ok && boss.value;
}

void write_result(const latest_result_t& result, tdl::writer_t& writer) {
    writer.put_int(result.result);
    writer.put_int(result.value);
    writer.put_uint(result.flags);
    writer.put_bool(result.boss_alive);
}

// Each record takes an identifier of its own, so A and B do not start from one shared seed.
void reset_drop(drop_random_state_t& state) {
    for (drop_random_record_t* record : {&state.a, &state.b}) {
        // Low word the identifier's second word, high word its first, as
        // seed_random takes them; the source is replaceable for tests.
        const RandomId128 id = saved_state().random_id_source();
        record->generator = Xorshift::xorshift_t<64>(id[1], id[0]);
        record->flag = false;
        record->count = 0;
    }
}

void read_drop(drop_random_state_t& state, const tdl::node_t& root) {
    std::size_t at = 0;
    for (drop_random_record_t* record : {&state.a, &state.b}) {
        assign_if(record->flag, read_bool(element(root, at)));
        assign_if(record->count, read_int(element(root, at + 1)));
        const read_t<std::uint64_t> bits = read_uint64(element(root, at + 2));
        if (bits.ok) {
            record->generator.set_state(bits.value);
        }
        // Steps past all three elements even when one was unreadable, so a bad element in A (0 to
        // 2) never shifts B (3 to 5).
        at += 3;
    }
}

void write_drop(const drop_random_state_t& state, tdl::writer_t& writer) {
    for (const drop_random_record_t* record : {&state.a, &state.b}) {
        writer.put_bool(record->flag);
        writer.put_int(record->count);
        writer.put_uint64(record->generator.state());
    }
}

}  // namespace

// The reset gives result -1, while a document whose first element is unreadable gives 0, so the
// two cases stay distinguishable.
const section_codec_t<latest_result_t> latest_result_codec{
    [](latest_result_t& result) { result = latest_result_t{}; },
    read_result,
    write_result,
    root_kind_t::array,
};

const section_codec_t<drop_random_state_t> drop_random_state_codec{
    reset_drop,
    read_drop,
    write_drop,
    root_kind_t::array,
};

}  // namespace tavrin::data
