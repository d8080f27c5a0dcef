// Conversions of single encoded values.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tdl_test_util.h"
#include "tlib/tdl_convert.h"

using namespace tdl_test;
using namespace tavrin::tdl;

namespace {

// A value on its own, in a buffer of exactly its size (so a read past the end
// is caught by the address sanitizer).
struct encoded {
    // The object owns the bytes, so the pointers from begin() and end() hold only while it lives.
    explicit encoded(bytes_t b) : data(std::move(b)) {}
    const std::uint8_t* begin() const { return data.data(); }
    const std::uint8_t* end() const { return data.data() + data.size(); }
    bytes_t data;
};

// Encodes a float as a type byte and four bytes, lowest first. In the type byte the low hex digit
// is the type, 6 for floats, and the high digit the size class, 3 for four bytes. 1.5f has the
// bits 0x3FC00000 and becomes 36 00 00 C0 3F.
bytes_t binary32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return bytes({0x36, static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                  static_cast<int>((bits >> 16) & 0xFF), static_cast<int>(bits >> 24)});
}

// The same with size class 4, eight bytes: 1.5 becomes 46, six zero bytes, F8 3F.
bytes_t binary64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    bytes_t out{0x46};
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    return out;
}

// Type 7 with a one-byte length, then the text: "abc" becomes 17 03 61 62 63. The length byte
// limits the text to 255 bytes. Empty text becomes 17 00, a different encoding from the single
// byte 07, which is also an empty string.
bytes_t string_value(const std::string& text) {
    bytes_t out(2 + text.size());
    out[0] = 0x17;
    out[1] = static_cast<std::uint8_t>(text.size());
    std::copy(text.begin(), text.end(), out.begin() + 2);
    return out;
}

// The order of the entries gives their indexes, starting at 0, which the encoded references use.
std::shared_ptr<const string_table_t> table_of(std::initializer_list<const char8_t*> entries) {
    auto t = std::make_shared<string_table_t>();
    for (const char8_t* e : entries) {
        t->emplace_back(e);
    }
    return t;
}

// Copies the char8_t text into a std::string, since the two character types do not compare
// directly.
std::string text_of(const converted_t<tavrin::basic_string_t<char8_t>>& t) {
    return std::string(reinterpret_cast<const char*>(t.value.data()), t.value.size());
}

}  // namespace

// An integer is first widened to 64 bits by its own signedness, type 4 signed and type 5 unsigned,
// and then loses its high bits. So 14 FF is -1 for every signed target, while 15 FF is 255. 65536
// as int16 is 0, and 0x100000005 as int32 is 5: integers wrap where floats clamp.
TEST(ValueConvert, IntegersAreExtendedThenNarrowedToLowBits) {
    struct row {
        bytes_t value;
        std::int16_t i16;
        std::int32_t i32;
        std::uint32_t u32;
        std::int64_t i64;
        std::uint64_t u64;
        double f64;
    };
    // Size class 0 has no field, so 04 alone is the number 0. Fields are little-endian: 24 2C 01
    // is 0x012C = 300. In the last row the double is 2 to the power 64, the nearest one to
    // UINT64_MAX.
    const row rows[] = {
        {bytes({0x04}), 0, 0, 0, 0, 0, 0.0},
        {bytes({0x14, 0xFF}), -1, -1, 0xFFFFFFFFu, -1, UINT64_MAX, -1.0},
        {bytes({0x15, 0xFF}), 255, 255, 255, 255, 255, 255.0},
        {bytes({0x24, 0x2C, 0x01}), 300, 300, 300, 300, 300, 300.0},
        {bytes({0x35, 0x00, 0x00, 0x01, 0x00}), 0, 65536, 65536, 65536, 65536, 65536.0},
        {bytes({0x44, 0x05, 0, 0, 0, 0x01, 0, 0, 0}), 5, 5, 5, 0x100000005, 0x100000005,
         4294967301.0},
        {bytes({0x45, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), -1, -1, 0xFFFFFFFFu, -1,
         UINT64_MAX, 18446744073709551615.0},
    };
    for (const row& r : rows) {
        const encoded v(r.value);
        SCOPED_TRACE(testing::PrintToString(r.value));
        const auto i16 = to_int16(v.begin(), v.end(), nullptr);
        const auto i32 = to_int32(v.begin(), v.end(), nullptr);
        const auto u32 = to_uint32(v.begin(), v.end(), nullptr);
        const auto i64 = to_int64(v.begin(), v.end(), nullptr);
        const auto u64 = to_uint64(v.begin(), v.end(), nullptr);
        const auto f64 = to_double(v.begin(), v.end(), nullptr);
        EXPECT_TRUE(i16.ok && i32.ok && u32.ok && i64.ok && u64.ok && f64.ok);
        EXPECT_EQ(i16.value, r.i16);
        EXPECT_EQ(i32.value, r.i32);
        EXPECT_EQ(u32.value, r.u32);
        EXPECT_EQ(i64.value, r.i64);
        EXPECT_EQ(u64.value, r.u64);
        EXPECT_EQ(f64.value, r.f64);
    }
}

// Truncating and rounding down differ only below zero, hence the second loop: -2.9 must give -2,
// not -3. Unsigned targets are missing there because a negative float clamps to 0, which the next
// test checks.
TEST(ValueConvert, FloatsTruncateTowardZeroForIntegerTargets) {
    for (const bytes_t& b : {binary32(2.9f), binary64(2.9)}) {
        const encoded v(b);
        EXPECT_EQ(to_int32(v.begin(), v.end(), nullptr).value, 2);
        EXPECT_TRUE(to_int32(v.begin(), v.end(), nullptr).ok);
        EXPECT_EQ(to_int64(v.begin(), v.end(), nullptr).value, 2);
        EXPECT_EQ(to_uint32(v.begin(), v.end(), nullptr).value, 2u);
    }
    for (const bytes_t& b : {binary32(-2.9f), binary64(-2.9)}) {
        const encoded v(b);
        EXPECT_EQ(to_int32(v.begin(), v.end(), nullptr).value, -2);
        EXPECT_EQ(to_int16(v.begin(), v.end(), nullptr).value, -2);
        EXPECT_EQ(to_int64(v.begin(), v.end(), nullptr).value, -2);
    }
    // A float of size class 0 has no payload and means 0.0.
    const encoded zero(bytes({0x06}));
    EXPECT_EQ(to_int32(zero.begin(), zero.end(), nullptr).value, 0);
    EXPECT_TRUE(to_int32(zero.begin(), zero.end(), nullptr).ok);
    EXPECT_EQ(to_float(zero.begin(), zero.end(), nullptr).value, 0.0f);
}

// Floats stop at the nearest end of the target's range, unlike integers, which keep their low
// bits. 70000.5 gives 32767 as int16, and -2.9 gives 0 for unsigned targets. 1e10 is too large for
// 32 bits but fits in 64, so only the 32-bit results are clamped.
TEST(ValueConvert, FloatsOutsideTheTargetRangeClampAndNanGivesZero) {
    const double inf = std::numeric_limits<double>::infinity();
    const encoded nan(binary64(std::nan("")));
    const encoded pos_inf(binary32(std::numeric_limits<float>::infinity()));
    const encoded neg_inf(binary64(-inf));
    const encoded big(binary64(1e10));
    const encoded huge(binary64(1e30));
    const encoded negative(binary64(-2.9));
    const encoded int16_overflow(binary64(70000.5));

    EXPECT_EQ(to_int32(nan.begin(), nan.end(), nullptr).value, 0);
    EXPECT_EQ(to_uint64(nan.begin(), nan.end(), nullptr).value, 0u);
    EXPECT_EQ(to_int32(pos_inf.begin(), pos_inf.end(), nullptr).value, INT32_MAX);
    EXPECT_EQ(to_int64(pos_inf.begin(), pos_inf.end(), nullptr).value, INT64_MAX);
    EXPECT_EQ(to_int32(neg_inf.begin(), neg_inf.end(), nullptr).value, INT32_MIN);
    EXPECT_EQ(to_int64(neg_inf.begin(), neg_inf.end(), nullptr).value, INT64_MIN);
    EXPECT_EQ(to_int32(big.begin(), big.end(), nullptr).value, INT32_MAX);
    EXPECT_EQ(to_int64(big.begin(), big.end(), nullptr).value, 10000000000);
    EXPECT_EQ(to_uint32(big.begin(), big.end(), nullptr).value, UINT32_MAX);
    EXPECT_EQ(to_uint64(huge.begin(), huge.end(), nullptr).value, UINT64_MAX);
    EXPECT_EQ(to_uint32(negative.begin(), negative.end(), nullptr).value, 0u);
    EXPECT_EQ(to_uint64(negative.begin(), negative.end(), nullptr).value, 0u);
    EXPECT_EQ(to_int16(int16_overflow.begin(), int16_overflow.end(), nullptr).value, INT16_MAX);
    // Too large for binary32: an infinity, as IEEE rounding gives.
    EXPECT_EQ(to_float(huge.begin(), huge.end(), nullptr).value, 1e30f);
    const encoded too_big_for_float(binary64(1e300));
    EXPECT_EQ(to_float(too_big_for_float.begin(), too_big_for_float.end(), nullptr).value,
              std::numeric_limits<float>::infinity());
}

// `ok` tells whether the value was a number by type, not whether the text could be read as one. A
// caller that wants numbers from text has to take `value` in spite of a false `ok`, and cannot
// tell "0" from "abc".
TEST(ValueConvert, TextParsesAsANumberButNeverReportsSuccess) {
    const encoded twelve(bytes({0x17, 0x02, 0x31, 0x32}));
    const auto i = to_int32(twelve.begin(), twelve.end(), nullptr);
    EXPECT_EQ(i.value, 12);
    EXPECT_FALSE(i.ok);
    const auto d = to_double(twelve.begin(), twelve.end(), nullptr);
    EXPECT_EQ(d.value, 12.0);
    EXPECT_FALSE(d.ok);

    // Never the string's length.
    const encoded abc(string_value("abc"));
    EXPECT_EQ(to_int32(abc.begin(), abc.end(), nullptr).value, 0);
    EXPECT_FALSE(to_int32(abc.begin(), abc.end(), nullptr).ok);
    EXPECT_EQ(to_uint32(abc.begin(), abc.end(), nullptr).value, 0u);

    struct row {
        std::string text;
        std::int32_t i32;
        std::int64_t i64;
        double f64;
    };
    // Leading spaces and a sign are accepted, and reading stops at the first character that does
    // not fit. Integer targets therefore stop at a point, an e or an x: "1e3" is 1 and "0x10" is
    // 0, while as doubles they are 1000 and 16. Too many digits clamp to the target's own range,
    // so 99999999999 is INT32_MAX as int32 but exact as int64.
    const row rows[] = {
        {"", 0, 0, 0.0},
        {"  -7x", -7, -7, -7.0},
        {"+15", 15, 15, 15.0},
        {"99999999999", INT32_MAX, 99999999999, 99999999999.0},
        {"-99999999999", INT32_MIN, -99999999999, -99999999999.0},
        {"99999999999999999999", INT32_MAX, INT64_MAX, 1e20},
        {"1e3", 1, 1, 1000.0},
        {"2.75", 2, 2, 2.75},
        {".5", 0, 0, 0.5},
        {"1e999", 1, 1, std::numeric_limits<double>::infinity()},
        {"-1e-999", -1, -1, -0.0},
        {"0x10", 0, 0, 16.0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        const encoded v(string_value(r.text));
        const auto i32 = to_int32(v.begin(), v.end(), nullptr);
        const auto i64 = to_int64(v.begin(), v.end(), nullptr);
        const auto f64 = to_double(v.begin(), v.end(), nullptr);
        EXPECT_EQ(i32.value, r.i32);
        EXPECT_EQ(i64.value, r.i64);
        // -0.0 and 0.0 compare equal, so the sign of the "-1e-999" result is not checked.
        EXPECT_EQ(f64.value, r.f64);
        EXPECT_FALSE(i32.ok || i64.ok || f64.ok);
    }
}

// 1B 01 is a table reference, type B, with a one-byte index of 1, so it stands for "42". The
// result is that of a plain string: the number with `ok` false. Without a table there is no text
// to parse and the value is 0.
TEST(ValueConvert, TableEntryParsesAsANumberWithOkClear) {
    const auto table = table_of({u8"x", u8"42"});
    const encoded ref(bytes({0x1B, 0x01}));
    const auto i = to_int32(ref.begin(), ref.end(), table.get());
    EXPECT_EQ(i.value, 42);
    EXPECT_FALSE(i.ok);
    const auto missing = to_int32(ref.begin(), ref.end(), nullptr);
    EXPECT_EQ(missing.value, 0);
    EXPECT_FALSE(missing.ok);
}

// Booleans and numbers succeed, and a number is true unless it is zero; NaN is not equal to zero
// and so is true. Strings and references report failure but still carry a value, false for an
// empty string and true for "x". The remaining types give false and fail.
TEST(ValueConvert, BooleansFollowTheTypeOfTheValue) {
    struct row {
        bytes_t value;
        bool result;
        bool ok;
    };
    const row rows[] = {
        {bytes({0x02}), false, true},         {bytes({0x03}), true, true},
        {bytes({0x14, 0x05}), true, true},    {bytes({0x04}), false, true},
        {bytes({0x06}), false, true},                                         // float 0.0
        {binary64(std::nan("")), true, true}, {bytes({0x07}), false, false},  // empty string
        {string_value("x"), true, false},     {bytes({0x0B}), true, false},   // table reference
        {bytes({0x0A}), false, false},                                        // empty binary
        {bytes({0x01}), false, false},                                        // null fails
        {bytes({0x08}), false, false},                                        // array fails
        {bytes({0x0C}), false, false},                                        // unknown type fails
        {bytes({0x56}), false, false},                                        // class 5 fails
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::PrintToString(r.value));
        const encoded v(r.value);
        // No table is passed, so the reference in the rows is true without its entry being looked
        // up.
        const auto b = to_bool(v.begin(), v.end(), nullptr);
        EXPECT_EQ(b.value, r.result);
        EXPECT_EQ(b.ok, r.ok);
    }
}

// Text comes out for every type, even where `ok` is false: arrays, objects, binaries and unknown
// types give a placeholder. An empty result is no sign of failure either, since the empty string
// succeeds with "".
TEST(ValueConvert, TextOfEveryType) {
    const auto table = table_of({u8"zero", u8"one", u8"two"});
    struct row {
        bytes_t value;
        std::string text;
        bool ok;
    };
    // Floats are written with six significant digits, so 1/3 is 0.333333 and 123456789.0 is
    // 1.23457e+08; integers keep all their digits. A reference of size class 0 means entry 0, and
    // 2B 01 00 has a two-byte index of 1.
    const row rows[] = {
        {bytes({0x01}), "null", true},
        {bytes({0x02}), "false", true},
        {bytes({0x03}), "true", true},
        {bytes({0x04}), "0", true},
        {bytes({0x14, 0xFF}), "-1", true},
        {bytes({0x44, 0, 0, 0, 0, 0, 0, 0, 0x80}), "-9223372036854775808", true},
        {bytes({0x15, 0xC8}), "200", true},
        {bytes({0x45, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), "18446744073709551615",
         true},
        {bytes({0x06}), "0", true},
        {binary32(1.5f), "1.5", true},
        {binary64(0.1), "0.1", true},
        {binary64(1.0 / 3.0), "0.333333", true},
        {binary64(1e20), "1e+20", true},
        {binary64(123456789.0), "1.23457e+08", true},
        {string_value("xy"), "xy", true},
        {bytes({0x07}), "", true},
        {bytes({0x0B}), "zero", true},
        {bytes({0x1B, 0x02}), "two", true},
        {bytes({0x2B, 0x01, 0x00}), "one", true},
        {bytes({0x08}), "(array?)", false},
        {bytes({0x09}), "(object?)", false},
        {bytes({0x1A, 0x03, 1, 2, 3}), "binary(size:3)", false},
        {bytes({0x00}), "unknown", false},
        {bytes({0x0F}), "unknown", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::PrintToString(r.value));
        const encoded v(r.value);
        const auto t = to_text(v.begin(), v.end(), table.get());
        EXPECT_EQ(text_of(t), r.text);
        EXPECT_EQ(t.ok, r.ok);
    }
}

// Here the encoding itself cannot be read, so even to_text gives nothing, not a placeholder as for
// an unknown type. Failing must also leave a zero value, never a part of the bytes that were
// present.
TEST(ValueConvert, FailuresGiveZeroOrEmpty) {
    const auto three = table_of({u8"a", u8"b", u8"c"});
    struct row {
        const char* label;
        bytes_t value;
        const string_table_t* table;
    };
    // Some rows are refused although their bytes are all there. The class 4 reference has a full
    // eight-byte index of 0, which the table holds, and the class 5 integer has all its sixteen
    // bytes. The cut rows declare more than they have: 17 05 61 promises five characters and holds
    // one.
    const row rows[] = {
        {"reference without a table", bytes({0x0B}), nullptr},
        {"reference past the table", bytes({0x1B, 0x05}), three.get()},
        {"reference of class 4", bytes({0x4B, 0, 0, 0, 0, 0, 0, 0, 0}), three.get()},
        {"integer field missing", bytes({0x14}), nullptr},
        {"integer field cut short", bytes({0x34, 0x01, 0x02}), nullptr},
        {"string payload cut short", bytes({0x17, 0x05, 0x61}), nullptr},
        {"float of class 1", bytes({0x16, 0x00}), nullptr},
        {"class 5", bytes({0x54, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.label);
        const encoded v(r.value);
        const auto t = to_text(v.begin(), v.end(), r.table);
        EXPECT_FALSE(t.ok);
        EXPECT_TRUE(t.value.empty());
        const auto i = to_int32(v.begin(), v.end(), r.table);
        EXPECT_FALSE(i.ok);
        EXPECT_EQ(i.value, 0);
        const auto d = to_double(v.begin(), v.end(), r.table);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.value, 0.0);
    }
    const encoded one(bytes({0x14, 0x01}));
    // A null start or an empty range fails before any type byte is read.
    EXPECT_FALSE(to_int32(nullptr, one.end(), nullptr).ok);
    EXPECT_FALSE(to_int32(one.end(), one.end(), nullptr).ok);
}

// True is not taken as 1, nor a one-byte binary as its byte: 1A 01 07 does not give 7. Integer and
// floating-point targets refuse alike.
TEST(ValueConvert, NullBooleansAndContainersAreNotNumbers) {
    for (const bytes_t& b : {bytes({0x01}), bytes({0x02}), bytes({0x03}), bytes({0x08}),
                             bytes({0x09}), bytes({0x1A, 0x01, 0x07})}) {
        SCOPED_TRACE(testing::PrintToString(b));
        const encoded v(b);
        EXPECT_FALSE(to_int32(v.begin(), v.end(), nullptr).ok);
        EXPECT_FALSE(to_uint64(v.begin(), v.end(), nullptr).ok);
        EXPECT_FALSE(to_float(v.begin(), v.end(), nullptr).ok);
    }
}

TEST(ValueConvert, RawFlagReadsTheLengthFieldOnly) {
    // The payload is not there: the raw length does not look at it.
    const encoded header_only(bytes({0x27, 0x2C, 0x01}));
    // The last argument asks for the raw field after the type byte. 27 is a string with a two-byte
    // length, and 2C 01 is 300, so the call succeeds with none of the 300 characters present.
    const auto raw = to_uint32(header_only.begin(), header_only.end(), nullptr, true);
    EXPECT_TRUE(raw.ok);
    EXPECT_EQ(raw.value, 300u);

    const encoded binary(bytes({0x1A, 0x03, 1, 2, 3}));
    // The same bytes fail without the flag, because a binary is not a number.
    EXPECT_EQ(to_uint32(binary.begin(), binary.end(), nullptr, true).value, 3u);
    EXPECT_FALSE(to_uint32(binary.begin(), binary.end(), nullptr).ok);
    // Size class 0 has no length field, which counts as length 0 and succeeds.
    const encoded empty(bytes({0x0A}));
    EXPECT_EQ(to_uint32(empty.begin(), empty.end(), nullptr, true).value, 0u);
    EXPECT_TRUE(to_uint32(empty.begin(), empty.end(), nullptr, true).ok);
    // For an integer the field after the type byte is the number itself, so the flag changes
    // nothing here.
    const encoded integer(bytes({0x14, 0x05}));
    EXPECT_EQ(to_uint32(integer.begin(), integer.end(), nullptr, true).value, 5u);
}

// The result is a pair of pointers into the caller's buffer, not a copy, so it holds only as long
// as that buffer. The payload starts after the type byte and the one-byte length, at begin() + 2.
TEST(ValueConvert, BinaryGivesItsPayloadRange) {
    const encoded binary(bytes({0x1A, 0x03, 7, 8, 9}));
    const auto r = to_binary(binary.begin(), binary.end(), nullptr);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.value.first, binary.begin() + 2);
    EXPECT_EQ(r.value.second, binary.end());
    // Declares four bytes and holds three; the range must not be shortened to fit.
    const encoded cut(bytes({0x1A, 0x04, 7, 8, 9}));
    EXPECT_FALSE(to_binary(cut.begin(), cut.end(), nullptr).ok);
    // A string also has a length and a payload, but its type is not binary, so it is refused.
    const encoded text(string_value("abc"));
    EXPECT_FALSE(to_binary(text.begin(), text.end(), nullptr).ok);
}
