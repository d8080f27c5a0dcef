/*
 * Moves the player record and the shortcut table to and from positional arrays, through two codecs
 * that each bundle a reset, a reader and a writer. The readers overwrite a field only when its
 * element can be read, so a target must hold its defaults beforehand, which the reset supplies.
 * Elements carry no names, so reader and writer have to agree on their order.
 */
#include "gamedata/sections/player_sections.h"

#include "gamedata/sections/section_values.h"
#include "tlib/tdl_convert.h"

namespace tavrin::data {
namespace {

void read_player(player_record_t& record, const tdl::node_t& root) {
    assign_if(record.level, read_int(element(root, 0)));
    assign_if(record.best_level, read_int(element(root, 1)));
    assign_if(record.experience, read_int(element(root, 2)));
}

void write_player(const player_record_t& record, tdl::writer_t& writer) {
    writer.put_int(record.level);
    writer.put_int(record.best_level);
    writer.put_int(record.experience);
    writer.put_int(0);
}

void read_shortcuts(shortcut_table_t& table, const tdl::node_t& root) {
    for (std::size_t row = 0; row < table.size(); ++row) {
        const tdl::node_t& saved = element(root, row);
        for (std::size_t i = 0; i < table[row].size(); ++i) {
            const tdl::node_t& node = element(saved, i);
            // A missing row arrives here as an empty node for each entry, so its entries keep what
            // the table held.
            if (!node.is_scalar()) {
                continue;
            }
            const auto bits = tdl::to_int64(node.value(), node.end(), node.table().get());
            if (bits.ok) {
                const auto word = static_cast<std::uint64_t>(bits.value);
                table[row][i] = {static_cast<std::int32_t>(static_cast<std::uint32_t>(word)),
                                 static_cast<std::int32_t>(static_cast<std::uint32_t>(word >> 32))};
            }
        }
    }
}

void write_shortcuts(const shortcut_table_t& table, tdl::writer_t& writer) {
    for (const auto& row : table) {
        auto saved = writer.begin_array();
        for (const shortcut_entry_t& entry : row) {
            // Casting `id` to 32 unsigned bits before widening stops a negative id from spreading
            // its sign over `param`: id -1 with param 2 gives 0x00000002FFFFFFFF.
            const std::uint64_t word =
                static_cast<std::uint64_t>(static_cast<std::uint32_t>(entry.param)) << 32 |
                static_cast<std::uint32_t>(entry.id);
            writer.put_int64(static_cast<std::int64_t>(word));
        }
    }
}

}  // namespace

const section_codec_t<player_record_t> player_record_codec{
    [](player_record_t& record) { record = player_record_t{}; },
    read_player,
    write_player,
    root_kind_t::array,
};

const section_codec_t<shortcut_table_t> shortcut_table_codec{
    [](shortcut_table_t& table) { table = shortcut_table_t{}; },
    read_shortcuts,
    write_shortcuts,
    root_kind_t::array,
};

}  // namespace tavrin::data
