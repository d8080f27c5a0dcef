/*
 * Turns rows with named fields into fixed-layout table records, and lists of such rows into table
 * files. Each row function starts from a zeroed record and writes the fields at their byte
 * offsets; the table functions pass their row function to table_of, which converts the rows in
 * order and gives the records to the FLD1 writer. Floats are stored as they come, so a kUnset
 * field reaches the record as NaN.
 */
#include "tools/screen_kit/table_rows.h"

#include <cstring>
#include <span>
#include <stdexcept>

#include "tlib/fld_writer.h"

namespace screen_kit {

namespace {

// `text` and NULs to the end of the field of `capacity` bytes at `offset`.
template <class Record>
void put_text(Record& r, std::size_t offset, std::size_t capacity, const std::string& text,
              const char* field) {
    // A text as long as the field is refused too, since one byte must stay for the closing NUL: a
    // field of 32 bytes takes 31 at most.
    if (text.size() >= capacity)
        throw std::length_error(std::string(field) + " \"" + text + "\" needs at most " +
                                std::to_string(capacity - 1) + " bytes");
    // Clearing the whole field first leaves NULs after the text, and an empty text gives a field
    // of zeros.
    std::memset(r.bytes + offset, 0, capacity);
    std::memcpy(r.bytes + offset, text.data(), text.size());
}

// Record is named by the caller, as it cannot be read off the rows; Row is deduced. A row whose
// text is too long throws out of make, so no table is returned at all.
template <class Record, class Row>
std::vector<std::uint8_t> table_of(const std::vector<Row>& rows, Record (*make)(const Row&)) {
    std::vector<Record> records;
    records.reserve(rows.size());
    for (const Row& row : rows)
        records.push_back(make(row));
    return tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1,
                                         std::span<const Record>(records));
}

}  // namespace

tavrin::Interface::actorinf_t actor_row(const actor_row_t& row) {
    // The braces zero the record, which matters for the bytes no line below writes: 92 to 111, 124
    // to 127, 130 and 131.
    tavrin::Interface::actorinf_t r{};
    r.set_i32_at(0, row.id);
    r.set_i32_at(4, row.kind);
    r.set_i32_at(8, row.number);
    // The two texts fill the space between the numbers exactly: 12 + 32 = 44 and 44 + 12 = 56, so
    // a larger capacity would run into the next field.
    put_text(r, 12, 32, row.model, "model");
    put_text(r, 44, 12, row.idle, "idle");
    r.set_f32_at(56, row.param1);
    r.set_f32_at(60, row.param2);
    r.set_f32_at(64, row.scale);
    r.set_f32_at(68, row.shadow);
    r.set_f32_at(72, row.lift);
    r.set_f32_at(76, row.depth);
    r.set_f32_at(80, row.puppet_value);
    r.set_f32_at(84, row.width);
    r.set_f32_at(88, row.height);
    r.set_f32_at(112, row.figure_x);
    r.set_f32_at(116, row.figure_y);
    r.set_f32_at(120, row.figure_scale);
    r.set_u8_at(128, row.flags);
    r.set_u8_at(129, row.flags2);
    return r;
}

tavrin::Interface::singlyinf_t singly_row(const singly_row_t& row) {
    tavrin::Interface::singlyinf_t r{};
    r.set_i32_at(0, row.id);
    r.set_i32_at(4, row.effect);
    r.set_f32_at(8, row.height);
    r.set_f32_at(12, row.scale);
    r.set_f32_at(16, row.relative_height);
    r.set_f32_at(20, row.relative_scale);
    r.set_f32_at(24, row.aura_forward);
    // The flags take one byte; 29 to 31 stay 0 and fill the row up to 32.
    r.set_u8_at(28, row.flags);
    return r;
}

tavrin::Interface::effectinf_t effect_row(const effect_row_t& row) {
    // Bytes 11, 32 to 35 and 48 to 51 are not written below and stay 0.
    tavrin::Interface::effectinf_t r{};
    r.set_i32_at(0, row.id);
    r.set_i32_at(4, row.effect);
    r.set_u8_at(8, row.flags_a);
    r.set_u8_at(9, row.flags_b);
    r.set_u8_at(10, row.flags_c);
    r.set_f32_at(12, row.scale);
    r.set_f32_at(16, row.z_offset);
    r.set_f32_at(20, row.source_angle);
    r.set_f32_at(24, row.source_distance);
    r.set_f32_at(28, row.source_height);
    r.set_f32_at(36, row.target_angle);
    r.set_f32_at(40, row.target_distance);
    r.set_f32_at(44, row.target_height);
    r.set_f32_at(52, row.param1);
    r.set_f32_at(56, row.param2);
    // Four doubles at 60, 68, 76 and 84 end at byte 92, the size of the row. The offsets are not
    // multiples of 8.
    for (std::size_t i = 0; i < row.moments.size(); ++i)
        r.set_f64_at(60 + 8 * i, row.moments[i]);
    return r;
}

tavrin::imageinf_t image_row(const image_row_t& row) {
    tavrin::imageinf_t r{};
    r.set_i32_at(0, row.id);
    r.set_i32_at(4, row.icon_code);
    r.set_f32_at(8, row.offset_x);
    r.set_f32_at(12, row.offset_y);
    r.set_f32_at(16, row.left);
    r.set_f32_at(20, row.top);
    r.set_f32_at(24, row.right);
    r.set_f32_at(28, row.bottom);
    put_text(r, 32, tavrin::imageinf_t::file_name_capacity, row.file, "file");
    return r;
}

std::vector<std::uint8_t> actor_table(const std::vector<actor_row_t>& rows) {
    return table_of<tavrin::Interface::actorinf_t>(rows, &actor_row);
}

std::vector<std::uint8_t> singly_table(const std::vector<singly_row_t>& rows) {
    return table_of<tavrin::Interface::singlyinf_t>(rows, &singly_row);
}

std::vector<std::uint8_t> effect_table(const std::vector<effect_row_t>& rows) {
    return table_of<tavrin::Interface::effectinf_t>(rows, &effect_row);
}

std::vector<std::uint8_t> image_table(const std::vector<image_row_t>& rows) {
    return table_of<tavrin::imageinf_t>(rows, &image_row);
}

}  // namespace screen_kit
