/*
 * Packs named unit fields into fixed byte offsets of a record, then turns lists of rows, or lists
 * of names, into file bytes. The table is built through the same packing as a single row, so a row
 * read in memory and one read from the file carry equal fields.
 */
#include "tools/battle_kit/state/unit_rows.h"

#include <span>

#include "tlib/fld_writer.h"
#include "tlib/tdl_writer.h"

namespace battle_kit {

tavrin::info::unitinf_t unit_row(const unit_row_t& row) {
    tavrin::info::unitinf_t r{};
    r.set_i32_at(0, row.id);
    r.set_i32_at(4, row.code);
    r.set_i32_at(8, row.appearance);
    r.set_i32_at(12, row.kind);
    r.set_i32_at(16, row.size);
    r.set_i32_at(40, row.growth);
    for (std::size_t i = 0; i < 4; ++i) {
        // Floats sit 4 bytes apart from byte 44: i = 3 lands at 56, so the next field starts at
        // 60.
        r.set_f32_at(44 + 4 * i, row.bases[i]);
    }
    r.set_f32_at(60, row.experience);
    const std::uint8_t flags[] = {row.flags_68, row.flags_69, row.flags_70, row.flags_71,
                                  row.flags_72, row.flags_73, row.flags_74, row.flags_75};
    for (std::size_t i = 0; i < std::size(flags); ++i) {
        r.set_u8_at(68 + i, flags[i]);
    }
    return r;
}

std::vector<std::uint8_t> unit_table(const std::vector<unit_row_t>& rows) {
    std::vector<tavrin::info::unitinf_t> records;
    for (const unit_row_t& row : rows) {
        records.push_back(unit_row(row));
    }
    return tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1,
                                         std::span<const tavrin::info::unitinf_t>(records));
}

std::vector<std::uint8_t> name_texts(
    const std::vector<std::pair<std::int32_t, std::string>>& names) {
    auto w = tavrin::tdl::writer_t::open_object();
    w.put_string("1");
    {
        // The inner block ends this scope object's life before finish() takes the bytes, so the
        // nested group is over by then.
        auto group = w.begin_object();
        for (const auto& [id, name] : names) {
            w.put_string(std::to_string(id).c_str());
            w.put_string(name.c_str(), static_cast<int>(name.size()));
        }
    }
    return w.finish();
}

}  // namespace battle_kit
