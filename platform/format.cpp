/*
 * Expands a printf-style format against a list of typed arguments in one pass from left to right.
 * Each public overload hands its destination to a format_writer, which a formatter fills:
 * stretches of plain text are copied, and each percent sign starts a parse of flags, width,
 * precision, size prefix and letter. The parsed conversion is then copied as it stands, replaced
 * by a marker, or passed with its argument to the field writers in format_detail. A single cursor
 * into the argument list is shared by '*' and the conversions themselves, so the order in which
 * the parser takes arguments decides which value each one gets.
 */
#include "platform/format.h"

#include <climits>
#include <cstdint>
#include <type_traits>

#include "platform/format_fields.h"

namespace platform {
namespace {

using format_detail::field_format;
using format_detail::format_writer;
using format_detail::kBadArgumentMarker;
using format_detail::kMaxField;
using format_detail::kMissingMarker;
using format_detail::size_prefix;

// The last two classes end differently: refused uses up an argument and prints a marker, while
// unknown takes no argument of its own and its text is copied.
enum class conversion_class { integer, floating, pointer, character, text, refused, unknown };

// Upper and lower case fall into one class here; the field writers still see the exact letter
// through field.conversion.
conversion_class classify(char c) {
    switch (c) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            return conversion_class::integer;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            return conversion_class::floating;
        case 'p':
            return conversion_class::pointer;
        case 'c':
        case 'C':
            return conversion_class::character;
        case 's':
        case 'S':
            return conversion_class::text;
        case 'n':
            return conversion_class::refused;
        default:
            return conversion_class::unknown;
    }
}

// Size prefixes that a conversion accepts; any other combination (%hf, %I64s,
// %ws with ...) is an unknown conversion and is copied as it stands.
bool accepts(conversion_class c, size_prefix size) {
    switch (c) {
        case conversion_class::integer:
        case conversion_class::pointer:  // always pointer-sized; the prefix is ignored
            return size != size_prefix::w && size != size_prefix::L;
        case conversion_class::floating:
            return size == size_prefix::none || size == size_prefix::l || size == size_prefix::L;
        case conversion_class::character:
        case conversion_class::text:
            return size == size_prefix::none || size == size_prefix::h || size == size_prefix::l ||
                   size == size_prefix::w;
        // Every prefix passes, so "%hn" or "%lln" reaches the refusal in conversion() and uses up
        // its argument instead of being copied as unknown text.
        case conversion_class::refused:
            return true;
        case conversion_class::unknown:
            return false;
    }
    return false;
}

// Whether `arg` is of a kind the conversion takes. A null pointer passes for
// text as the null string does.
bool kind_fits(conversion_class c, const format_arg& arg) {
    // Only the stored kind is compared. Since format_arg stores bool, enum and character values as
    // integers, those fit %d and %c alike.
    switch (c) {
        case conversion_class::integer:
            return arg.is_integer() || arg.type() == format_arg::kind::pointer;
        case conversion_class::floating:
            return arg.type() == format_arg::kind::f64;
        case conversion_class::pointer:
            return arg.is_integer() || arg.type() == format_arg::kind::pointer || arg.is_text();
        case conversion_class::character:
            return arg.is_integer();
        case conversion_class::text:
            return arg.is_text() ||
                   (arg.type() == format_arg::kind::pointer && arg.as_pointer() == nullptr);
        default:
            return false;
    }
}

// Serves one run only: the argument cursor is never set back. It keeps a reference to the writer
// and views of the format and arguments, so all of them must outlive it.
template <class C>
class formatter {
public:
    formatter(format_writer<C>& out, std::basic_string_view<C> fmt, format_args args)
        : out_(out), fmt_(fmt), args_(args) {}

    void run() {
        // conversion() returns an index past the percent sign, so the loop always advances. For
        // "a%5db" it copies "a", converts from index 1, resumes at 4 and copies "b".
        std::size_t i = 0;
        while (i < fmt_.size()) {
            const std::size_t percent = fmt_.find(C('%'), i);
            if (percent == fmt_.npos) {
                out_.put(fmt_.data() + i, fmt_.size() - i);
                break;
            }
            out_.put(fmt_.data() + i, percent - i);
            i = conversion(percent);
        }
    }

private:
    enum class star_result { ok, missing, bad };

    // False past the end of the format, which lets the parser look one or two units ahead without
    // bounds checks of its own.
    bool at(std::size_t i, char c) const { return i < fmt_.size() && fmt_[i] == C(c); }
    bool digit_at(std::size_t i) const {
        return i < fmt_.size() && fmt_[i] >= C('0') && fmt_[i] <= C('9');
    }

    const format_arg* next_arg() { return next_ < args_.size() ? &args_[next_++] : nullptr; }

    // A number written in the format; false when it exceeds kMaxField.
    bool read_number(std::size_t& i, int& value) const {
        // Once n exceeds kMaxField it stops growing, so a long run of digits cannot overflow it,
        // yet the digits are still consumed to leave i after the number. With no digits at all the
        // value is 0 and the result true.
        long long n = 0;
        while (digit_at(i)) {
            if (n <= kMaxField)
                n = n * 10 + (fmt_[i] - C('0'));
            ++i;
        }
        value = static_cast<int>(n <= kMaxField ? n : 0);
        return n <= kMaxField;
    }

    // A '*' takes an int argument (any integer, read at 32 bits as an int is).
    star_result read_star(int& value) {
        const format_arg* arg = next_arg();
        if (!arg)
            return star_result::missing;
        // The argument is already used up at this point, even when it turns out not to be an
        // integer.
        if (!arg->is_integer())
            return star_result::bad;
        const std::uint64_t raw = arg->type() == format_arg::kind::i64
                                      ? static_cast<std::uint64_t>(arg->as_i64())
                                      : arg->as_u64();
        // Keeps the low 32 bits and reads them as signed: an unsigned 4294967291 becomes -5, which
        // as a width means left-aligned in 5 units.
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(raw));
        return star_result::ok;
    }

    void copy_as_is(std::size_t from, std::size_t to) { out_.put(fmt_.data() + from, to - from); }

    // Handles the conversion that starts at fmt_[start] == '%'; returns the
    // index after it.
    std::size_t conversion(std::size_t start) {
        // Failures met while parsing are only noted in star and too_large. Returning early would
        // leave the end of the conversion unknown and later '*' arguments untaken.
        std::size_t i = start + 1;
        field_format field;
        star_result star = star_result::ok;
        bool too_large = false;

        // Flags come in any order and may repeat. A leading zero is taken here, so "%05d" is the
        // zero flag followed by width 5.
        for (;; ++i) {
            if (at(i, '-')) {
                field.left = true;
            } else if (at(i, '+')) {
                field.plus = true;
            } else if (at(i, ' ')) {
                field.space = true;
            } else if (at(i, '#')) {
                field.alt = true;
            } else if (at(i, '0')) {
                field.zero = true;
            } else {
                break;
            }
        }

        if (at(i, '*')) {
            ++i;
            int width = 0;
            star = read_star(width);
            if (star == star_result::ok) {
                // A negative width is the '-' flag with the positive width.
                long long w = width;
                // The value was widened first because negating the smallest int would overflow in
                // int.
                if (w < 0) {
                    field.left = true;
                    w = -w;
                }
                if (w > kMaxField)
                    star = star_result::bad;
                field.width = static_cast<int>(w <= kMaxField ? w : 0);
            }
        } else if (!read_number(i, field.width)) {
            too_large = true;
        }

        // A '.' without digits gives precision 0, because read_number stores 0 for an empty
        // number; without the '.', precision stays -1.
        if (at(i, '.')) {
            ++i;
            if (at(i, '*')) {
                ++i;
                int precision = 0;
                const star_result r = read_star(precision);
                if (r == star_result::ok) {
                    // A negative precision counts as none given.
                    field.precision = precision < 0 ? -1 : precision;
                    if (precision > kMaxField) {
                        // Leaves no oversized precision in the field; the first '*' failure is the
                        // one kept in star.
                        field.precision = 0;
                        if (star == star_result::ok)
                            star = star_result::bad;
                    }
                } else if (star == star_result::ok) {
                    star = r;
                }
            } else if (!read_number(i, field.precision)) {
                too_large = true;
            }
        }

        i = read_size(i, field.size);
        // A lone percent sign at the end, as in "100%", is printed this way.
        if (i >= fmt_.size()) {  // the format ends inside the conversion
            copy_as_is(start, fmt_.size());
            return fmt_.size();
        }
        const C c = fmt_[i++];
        // Decided before an argument is fetched, and anything between the two signs is dropped:
        // "%5%" prints just "%".
        if (c == C('%')) {
            out_.put_ascii("%");
            return i;
        }
        // The unsigned value is compared before narrowing. A signed char of 0x80 or above would
        // otherwise count as below 0x80, and the wide unit 0x0164 would be cut to 0x64 and taken
        // for 'd'.
        const auto code = static_cast<std::make_unsigned_t<C>>(c);
        const conversion_class kind =
            code < 0x80 ? classify(static_cast<char>(code)) : conversion_class::unknown;
        if (too_large || !accepts(kind, field.size)) {
            copy_as_is(start, i);
            return i;
        }
        field.conversion = static_cast<char>(c);

        // Fetched before the checks below so that a refused conversion still moves the cursor: "%n
        // %d" with a pointer and 7 prints "<bad argument> 7". The null test must come first, since
        // kind_fits dereferences arg.
        const format_arg* arg = next_arg();
        if (star == star_result::missing || !arg) {
            out_.put_ascii(kMissingMarker);
        } else if (kind == conversion_class::refused || star == star_result::bad ||
                   !kind_fits(kind, *arg)) {
            // %n would write through a pointer from the caller: never done.
            out_.put_ascii(kBadArgumentMarker);
        } else {
            write(kind, field, *arg);
        }
        return i;
    }

    // Stores the prefix and returns the index after it, or leaves both unchanged when there is
    // none. Longer prefixes are tried before their first letter alone. "%I6d" matches only I, so
    // '6' becomes the conversion letter and "%I6" is copied as unknown.
    std::size_t read_size(std::size_t i, size_prefix& size) const {
        if (at(i, 'h')) {
            size = at(i + 1, 'h') ? size_prefix::hh : size_prefix::h;
            return i + (size == size_prefix::hh ? 2 : 1);
        }
        if (at(i, 'l')) {
            size = at(i + 1, 'l') ? size_prefix::ll : size_prefix::l;
            return i + (size == size_prefix::ll ? 2 : 1);
        }
        if (at(i, 'I')) {
            if (at(i + 1, '3') && at(i + 2, '2')) {
                size = size_prefix::I32;
                return i + 3;
            }
            if (at(i + 1, '6') && at(i + 2, '4')) {
                size = size_prefix::I64;
                return i + 3;
            }
            size = size_prefix::I;
            return i + 1;
        }
        const struct {
            char letter;
            size_prefix size;
        } singles[] = {{'w', size_prefix::w},
                       {'L', size_prefix::L},
                       {'z', size_prefix::z},
                       {'j', size_prefix::j},
                       {'t', size_prefix::t}};
        for (const auto& s : singles) {
            if (at(i, s.letter)) {
                size = s.size;
                return i + 1;
            }
        }
        return i;
    }

    // Requires that kind_fits has accepted the argument, because as_f64() and the like read a
    // union member without checking the kind.
    void write(conversion_class kind, const field_format& field, const format_arg& arg) {
        switch (kind) {
            case conversion_class::integer:
                format_detail::write_integer(out_, field, arg);
                break;
            case conversion_class::floating:
                format_detail::write_float(out_, field, arg.as_f64());
                break;
            case conversion_class::pointer:
                format_detail::write_pointer(out_, field, arg);
                break;
            case conversion_class::character:
                format_detail::write_char(out_, field, arg);
                break;
            case conversion_class::text:
                format_detail::write_text(out_, field, arg);
                break;
            default:
                break;
        }
    }

    format_writer<C>& out_;
    std::basic_string_view<C> fmt_;
    format_args args_;
    // Index of the next unused argument, moved only by next_arg().
    std::size_t next_ = 0;
};

template <class C>
std::basic_string<C> format_string(std::basic_string_view<C> fmt, format_args args) {
    // Must be declared before the writer, which holds a pointer to it and appends to it directly.
    std::basic_string<C> text;
    format_writer<C> out(text);
    formatter<C>(out, fmt, args).run();
    return text;
}

template <class C>
int format_buffer(C* buffer, std::size_t capacity, std::basic_string_view<C> fmt,
                  format_args args) {
    // Has to precede the subtraction below, where a capacity of 0 would wrap to a huge limit.
    if (!buffer || capacity == 0)
        return -1;
    format_writer<C> out(buffer, capacity - 1);
    formatter<C>(out, fmt, args).run();
    // The length never exceeds capacity - 1, so the terminator fits even after a cut. With
    // capacity 4, formatting 12345 by "%d" leaves "123" and a terminator, and returns -1.
    buffer[out.length()] = C(0);
    if (out.overflowed() || out.length() > static_cast<std::size_t>(INT_MAX))
        return -1;
    return static_cast<int>(out.length());
}

}  // namespace

// The templates above are local to this file, so these overloads decide which unit types can be
// formatted; another type needs its own overload here.
std::u16string vformat(std::u16string_view fmt, format_args args) {
    return format_string(fmt, args);
}
std::string vformat(std::string_view fmt, format_args args) {
    return format_string(fmt, args);
}
std::u8string vformat(std::u8string_view fmt, format_args args) {
    return format_string(fmt, args);
}

int vformat_to(char16_t* buffer, std::size_t capacity, std::u16string_view fmt, format_args args) {
    return format_buffer(buffer, capacity, fmt, args);
}
int vformat_to(char* buffer, std::size_t capacity, std::string_view fmt, format_args args) {
    return format_buffer(buffer, capacity, fmt, args);
}
int vformat_to(char8_t* buffer, std::size_t capacity, std::u8string_view fmt, format_args args) {
    return format_buffer(buffer, capacity, fmt, args);
}

}  // namespace platform
