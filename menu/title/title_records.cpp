/*
 * Packs and unpacks the title's data files field by field at fixed byte offsets, so struct padding
 * and the host's byte order play no part. The small helpers handle one little-endian number or one
 * fixed text field, and each reader and writer pair uses them with the same offsets, so a change
 * of layout has to be made on both sides. Numbers pass through without range checks; whoever uses
 * the records has to bound them. Two further functions stand apart from the files: one shapes an
 * animation's progress into an easing value, the other puts a number into a file name.
 */
#include "menu/title/title_records.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace {

// Each byte is widened to 32 unsigned bits before its shift, so a top byte of 0x80 or more does
// not overflow a signed int. Reading bytewise also lets p have any alignment.
std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}
std::int32_t I32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(U32(p));
}
// The bits are copied unchanged, so a NaN or an infinity in the file reaches the record as it is.
float F32(const std::uint8_t* p) {
    return std::bit_cast<float>(U32(p));
}
// A field without a terminating zero gives all 32 bytes; strnlen keeps the search from running
// into the next field.
std::string Field(const std::uint8_t* p) {
    const char* text = reinterpret_cast<const char*>(p);
    return std::string(text, strnlen(text, kTitleNameFieldSize));
}

void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutI32(std::uint8_t* p, std::int32_t v) {
    PutU32(p, static_cast<std::uint32_t>(v));
}
void PutF32(std::uint8_t* p, float v) {
    PutU32(p, std::bit_cast<std::uint32_t>(v));
}
// Copies at most 31 bytes and writes no terminator: the zero after the text comes from the
// caller's zero-filled buffer. A text of 32 bytes, which Field can return, loses its last byte
// here.
void PutField(std::uint8_t* p, const std::string& text) {
    std::memcpy(p, text.data(), std::min(text.size(), kTitleNameFieldSize - 1));
}

// Triangle that rises from 0 to 1 at u = 0.5 and falls back to 0: u = 0.25 and u = 0.75 both give
// 0.5.
float Tri(float u) {
    return 2.0f * std::min(u, 1.0f - u);
}

}  // namespace

// The integer division sets the number of records: 600 bytes give 2 and leave 96 unread. Null data
// or less than one record gives an empty list, which AddTitleItems takes as a failure.
std::vector<TitleItemRecord> ReadTitleItemRecords(const std::uint8_t* data, std::size_t size) {
    std::vector<TitleItemRecord> out;
    if (!data)
        return out;
    for (std::size_t i = 0; i < size / kTitleItemRecordSize; ++i) {
        const std::uint8_t* p = data + i * kTitleItemRecordSize;
        TitleItemRecord r;
        r.id = I32(p);
        // The three names start at bytes 4, 36 and 68 and end at 100, where the layer begins.
        for (int s = 0; s < kTitleImageCount; ++s)
            r.images[static_cast<std::size_t>(s)] = Field(p + 4 + 32 * s);
        r.layer = I32(p + 100);
        r.style = I32(p + 104);
        r.cells_x = I32(p + 108);
        r.cells_y = I32(p + 112);
        r.max_cells = I32(p + 116);
        r.order = I32(p + 120);
        r.cell_width = I32(p + 124);
        r.cell_height = I32(p + 128);
        r.step_x = I32(p + 132);
        r.step_y = I32(p + 136);
        r.offset_x = I32(p + 140);
        r.offset_y = I32(p + 144);
        // The source corners are stored as x, y pairs, one pair per image state: x at 148, 156 and
        // 164, each y four bytes later.
        for (int s = 0; s < kTitleImageCount; ++s) {
            r.source_x[static_cast<std::size_t>(s)] = I32(p + 148 + 8 * s);
            r.source_y[static_cast<std::size_t>(s)] = I32(p + 152 + 8 * s);
        }
        r.script = Field(p + 172);
        r.label = Field(p + 204);
        r.left_result = I32(p + 236);
        r.right_result = I32(p + 240);
        r.gallery_condition = I32(p + 244);
        r.page_condition = I32(p + 248);
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<std::uint8_t> WriteTitleItemRecords(const std::vector<TitleItemRecord>& records) {
    // The zero fill is needed, since PutField leaves the rest of a text field untouched and relies
    // on it for the terminator.
    std::vector<std::uint8_t> out(records.size() * kTitleItemRecordSize, 0);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const TitleItemRecord& r = records[i];
        std::uint8_t* p = out.data() + i * kTitleItemRecordSize;
        PutI32(p, r.id);
        for (int s = 0; s < kTitleImageCount; ++s)
            PutField(p + 4 + 32 * s, r.images[static_cast<std::size_t>(s)]);
        PutI32(p + 100, r.layer);
        PutI32(p + 104, r.style);
        PutI32(p + 108, r.cells_x);
        PutI32(p + 112, r.cells_y);
        PutI32(p + 116, r.max_cells);
        PutI32(p + 120, r.order);
        PutI32(p + 124, r.cell_width);
        PutI32(p + 128, r.cell_height);
        PutI32(p + 132, r.step_x);
        PutI32(p + 136, r.step_y);
        PutI32(p + 140, r.offset_x);
        PutI32(p + 144, r.offset_y);
        // Same interleaved x, y pairs as in the reader; the last one ends at 172, where the script
        // name starts.
        for (int s = 0; s < kTitleImageCount; ++s) {
            PutI32(p + 148 + 8 * s, r.source_x[static_cast<std::size_t>(s)]);
            PutI32(p + 152 + 8 * s, r.source_y[static_cast<std::size_t>(s)]);
        }
        PutField(p + 172, r.script);
        PutField(p + 204, r.label);
        PutI32(p + 236, r.left_result);
        PutI32(p + 240, r.right_result);
        PutI32(p + 244, r.gallery_condition);
        PutI32(p + 248, r.page_condition);
    }
    return out;
}

std::vector<TitleAnimRecord> ReadTitleAnimRecords(const std::uint8_t* data, std::size_t size) {
    std::vector<TitleAnimRecord> out;
    if (!data)
        return out;
    // Eight 4-byte fields take the first 32 bytes of a record and the four parameters the other
    // 16.
    for (std::size_t i = 0; i < size / kTitleAnimRecordSize; ++i) {
        const std::uint8_t* p = data + i * kTitleAnimRecordSize;
        TitleAnimRecord r;
        r.id = I32(p);
        r.flags = U32(p + 4);
        r.delay = F32(p + 8);
        r.duration = F32(p + 12);
        r.elapsed = F32(p + 16);
        r.type = I32(p + 20);
        r.curve = I32(p + 24);
        r.reverse = I32(p + 28);
        for (std::size_t k = 0; k < 4; ++k)
            r.p[k] = F32(p + 32 + 4 * k);
        out.push_back(r);
    }
    return out;
}

std::vector<std::uint8_t> WriteTitleAnimRecords(const std::vector<TitleAnimRecord>& records) {
    std::vector<std::uint8_t> out(records.size() * kTitleAnimRecordSize, 0);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const TitleAnimRecord& r = records[i];
        std::uint8_t* p = out.data() + i * kTitleAnimRecordSize;
        PutI32(p, r.id);
        PutU32(p + 4, r.flags);
        PutF32(p + 8, r.delay);
        PutF32(p + 12, r.duration);
        PutF32(p + 16, r.elapsed);
        PutI32(p + 20, r.type);
        PutI32(p + 24, r.curve);
        PutI32(p + 28, r.reverse);
        for (std::size_t k = 0; k < 4; ++k)
            PutF32(p + 32 + 4 * k, r.p[k]);
    }
    return out;
}

// The position in the list is the mode number, so the order of the entries matters.
std::vector<std::int32_t> ReadTitlePageRecords(const std::uint8_t* data, std::size_t size) {
    std::vector<std::int32_t> out;
    if (!data)
        return out;
    for (std::size_t i = 0; i < size / 4; ++i)
        out.push_back(I32(data + 4 * i));
    return out;
}

std::vector<std::uint8_t> WriteTitlePageRecords(const std::vector<std::int32_t>& pages) {
    std::vector<std::uint8_t> out(pages.size() * 4);
    for (std::size_t i = 0; i < pages.size(); ++i)
        PutI32(out.data() + 4 * i, pages[i]);
    return out;
}

// A record that starts with a zero still adds an empty text. Dropping it would shift the later
// records, which are looked up by their index.
std::vector<std::u16string> ReadTitleBalloonRecords(const std::uint8_t* data, std::size_t size) {
    std::vector<std::u16string> out;
    if (!data)
        return out;
    for (std::size_t i = 0; i < size / kTitleBalloonRecordSize; ++i) {
        const std::uint8_t* p = data + i * kTitleBalloonRecordSize;
        std::u16string text;
        // Stops at the first zero or after 32 characters, so a record without a terminator cannot
        // run into the next one.
        for (std::size_t c = 0; c < kTitleBalloonChars; ++c) {
            const char16_t ch = static_cast<char16_t>(p[2 * c] | p[2 * c + 1] << 8);
            if (ch == 0)
                break;
            text.push_back(ch);
        }
        out.push_back(std::move(text));
    }
    return out;
}

std::vector<std::uint8_t> WriteTitleBalloonRecords(const std::vector<std::u16string>& texts) {
    std::vector<std::uint8_t> out(texts.size() * kTitleBalloonRecordSize, 0);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // One character is held back so that at least the last two bytes of the record stay zero
        // as its terminator.
        const std::size_t n = std::min(texts[i].size(), kTitleBalloonChars - 1);
        for (std::size_t c = 0; c < n; ++c) {
            out[i * kTitleBalloonRecordSize + 2 * c] = static_cast<std::uint8_t>(texts[i][c]);
            out[i * kTitleBalloonRecordSize + 2 * c + 1] =
                static_cast<std::uint8_t>(texts[i][c] >> 8);
        }
    }
    return out;
}

// Curves 1 to 7 and 9 to 11 run from 0 to 1, while 13, 14 and the curves that shape Tri with a
// root or a power rise to 1 at the middle and come back to 0. Roots start fast and powers start
// slowly: at u = 0.25 curve 4 gives 0.5 and curve 9 gives 0.0625.
float TitleCurve(std::int32_t n, float u) {
    constexpr float pi = std::numbers::pi_v<float>;
    switch (n) {
        case 0:
            return 1.0f;
        case 1:
            return u;
        case 2:
            return std::sin(u * pi / 2.0f);
        case 3:
            return (1.0f - std::cos(u * pi)) / 2.0f;
        case 4:
            return std::pow(u, 1.0f / 2.0f);
        case 5:
            return std::pow(u, 1.0f / 4.0f);
        case 6:
            return std::pow(u, 1.0f / 8.0f);
        case 7:
            return std::pow(u, 1.0f / 16.0f);
        case 8:
            return std::pow(1.0f, u);
        case 9:
            return u * u;
        case 10:
            return u * u * u;
        case 11:
            return u * u * u * u;
        case 12:
            return Tri(u);
        case 13:
            return std::sin(u * pi);
        case 14:
            // The cosine argument runs from -pi to pi, so the value is 0 at both ends and 1 at u =
            // 0.5, with a flat start and finish.
            return (1.0f + std::cos((2.0f * u - 1.0f) * pi)) / 2.0f;
        case 15:
            return std::pow(Tri(u), 1.0f / 2.0f);
        case 16:
            return std::pow(Tri(u), 1.0f / 4.0f);
        case 17:
            return std::pow(Tri(u), 1.0f / 8.0f);
        case 18:
            return std::pow(Tri(u), 1.0f / 16.0f);
        case 19:
            return std::pow(1.0f, Tri(u));
        case 20:
            return Tri(u) * Tri(u);
        case 21:
            return Tri(u) * Tri(u) * Tri(u);
        case 22:
            return Tri(u) * Tri(u) * Tri(u) * Tri(u);
        default:
            return u;
    }
}

// Copies the field into a narrow format string one checked character at a time, so snprintf only
// ever sees a single integer conversion. For "item%03d.dat" and 7 the field starts at 4, the
// format becomes "%03d", and "item" + "007" + ".dat" is returned.
std::u16string FormatTitleFileName(std::u16string_view name, std::int32_t number) {
    for (std::size_t at = 0; at < name.size(); ++at) {
        if (name[at] != u'%')
            continue;
        std::size_t end = at + 1;
        std::string spec = "%";
        while (end < name.size() &&
               std::u16string_view(u"-+ 0#").find(name[end]) != std::u16string_view::npos)
            spec.push_back(static_cast<char>(name[end++]));
        int digits = 0;
        // Width and precision take at most three digits each, so neither exceeds 999 and the
        // result fits the 1100-byte buffer with its sign or prefix. A fourth digit lands in the
        // conversion test and the field is passed over.
        while (end < name.size() && name[end] >= u'0' && name[end] <= u'9' && digits < 3) {
            spec.push_back(static_cast<char>(name[end++]));
            ++digits;
        }
        if (end < name.size() && name[end] == u'.') {
            spec.push_back('.');
            ++end;
            int precision = 0;
            while (end < name.size() && name[end] >= u'0' && name[end] <= u'9' && precision < 3) {
                spec.push_back(static_cast<char>(name[end++]));
                ++precision;
            }
        }
        // The name ended inside the field. Only flags, digits and a point were read since the
        // percent sign, so no later field can be missed by stopping.
        if (end >= name.size())
            break;
        const char16_t conversion = name[end];
        // The scan goes on right after this percent sign, not after the characters read. In "%%d"
        // the first sign is therefore kept and the second starts the field: 5 gives "%5".
        if (std::u16string_view(u"diuxX").find(conversion) == std::u16string_view::npos)
            continue;
        spec.push_back(static_cast<char>(conversion));
        char buffer[1100];
        // The unsigned conversions get the same 32 bits as an unsigned value, so -1 with "%x"
        // prints ffffffff.
        if (conversion == u'd' || conversion == u'i')
            std::snprintf(buffer, sizeof buffer, spec.c_str(), number);
        else
            std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<std::uint32_t>(number));
        std::u16string out(name.substr(0, at));
        for (const char* c = buffer; *c; ++c)
            out.push_back(static_cast<char16_t>(*c));
        out.append(name.substr(end + 1));
        return out;
    }
    return std::u16string(name);
}
