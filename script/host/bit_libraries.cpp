/*
 * Implements bit operations for Lua scripts on numbers taken as 32-bit patterns. A function first
 * checks the count and types of its arguments, turns them into unsigned patterns (or signed counts
 * for shifts and rotates), computes, and pushes one result in the unsigned, signed or boolean form
 * fixed for it. A failed check leaves through a Lua error and never comes back to the caller. The
 * only state is the Lua stack, and the two functions at the end publish the name tables as
 * globals.
 */
#include "script/host/bit_libraries.h"

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The low 32 bits of the number truncated toward zero.
std::uint32_t ToPattern(double number) {
    // Tested first because NaN fails every comparison below and would reach a cast that is
    // undefined for it.
    if (std::isnan(number))
        return 0;
    const double truncated = std::trunc(number);
    // A negative number goes through the signed type, since casting a negative double straight to
    // unsigned is undefined. For -2 the 64-bit pattern ends in 0xFFFFFFFE, which is what remains.
    if (truncated < 0) {
        if (truncated <= -9223372036854775808.0)
            return 0;  // the low bits of the most negative 64-bit integer
        return static_cast<std::uint32_t>(
            static_cast<std::uint64_t>(static_cast<std::int64_t>(truncated)));
    }
    // From 2^64 on, plus infinity included, the value saturates to the largest 64-bit integer,
    // whose low half is all ones.
    if (truncated >= 18446744073709551616.0)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(truncated));
}

// A shift or rotate count: the number truncated toward zero to a signed
// 32-bit integer, saturating out of range.
std::int64_t ToCount(double number) {
    // NaN counts as no shift at all.
    if (std::isnan(number))
        return 0;
    // The 64-bit result lets callers negate any count: -(-2147483648) would overflow 32 bits but
    // fits here.
    const double truncated = std::trunc(number);
    if (truncated <= -2147483648.0)
        return -2147483648LL;
    if (truncated >= 2147483647.0)
        return 2147483647LL;
    return static_cast<std::int64_t>(truncated);
}

// Numeric strings are converted by lua_tonumber as well; anything else gives 0, so callers that
// must refuse it check beforehand.
std::uint32_t Argument(lua_State* state, int index) {
    return ToPattern(lua_tonumber(state, index));
}

int PushUnsigned(lua_State* state, std::uint32_t value) {
    lua_pushnumber(state, static_cast<double>(value));
    return 1;
}

// Bit 31 becomes the sign: 0xFFFFFFFF is pushed as -1, where PushUnsigned gives 4294967295.
int PushSigned(lua_State* state, std::uint32_t value) {
    lua_pushnumber(state, static_cast<double>(static_cast<std::int32_t>(value)));
    return 1;
}

int PushBoolean(lua_State* state, bool value) {
    lua_pushboolean(state, value ? 1 : 0);
    return 1;
}

// The stack is emptied before the message is pushed, so the message is the one value on top that
// lua_error takes. The abort is never reached; it keeps the noreturn promise, as lua_error is
// declared to return int.
[[noreturn]] void Raise(lua_State* state, const std::string& message) {
    lua_settop(state, 0);
    lua_pushlstring(state, message.data(), message.size());
    lua_error(state);
    std::abort();  // lua_error does not return
}

[[noreturn]] void Invalid(lua_State* state, const char* library, const char* name) {
    Raise(state, std::string(library) + "." + name + ": invalid arguments.");
}

// True when the arguments from `first` to the top are all numbers.
bool NumbersFrom(lua_State* state, int first) {
    const int top = lua_gettop(state);
    // With `first` above the top the loop does not run and the answer is true; FlagValues relies
    // on this when just one flag value is passed.
    for (int i = first; i <= top; ++i) {
        if (!lua_isnumber(state, i))
            return false;
    }
    return true;
}

// A `most` of 0 means no upper limit, as Fold uses it. Numeric strings pass as numbers.
void CheckCount(lua_State* state, const char* name, int least, int most) {
    const int count = lua_gettop(state);
    if (count < least || (most > 0 && count > most) || !NumbersFrom(state, 1))
        Invalid(state, "bit32", name);
}

// The double remainder brings any count into 0 to 31, negative ones included: -1 becomes 31, a
// rotation right by one. A count of 0 returns early because x >> 32 is undefined.
std::uint32_t RotateLeft(std::uint32_t x, std::int64_t n) {
    const unsigned k = static_cast<unsigned>((n % 32 + 32) % 32);
    return k == 0 ? x : (x << k) | (x >> (32 - k));
}

// A negative count shifts right with zeros coming in: 0xF0 by -4 gives 0x0F. Counts of 32 or more
// either way are answered first, since C++ leaves such shifts undefined.
std::uint32_t ShiftLeft(std::uint32_t x, std::int64_t n) {
    if (n >= 32 || n <= -32)
        return 0;
    return n >= 0 ? x << n : x >> -n;
}

int Bnot(lua_State* state) {
    CheckCount(state, "bnot", 1, 1);
    return PushSigned(state, ~Argument(state, 1));
}

// Combines all arguments from left to right. `start` must be neutral for `op`: all ones for AND, 0
// for OR and XOR, so a single argument comes back as its own pattern.
template <class Op>
std::uint32_t Fold(lua_State* state, const char* name, std::uint32_t start, Op op) {
    CheckCount(state, name, 1, 0);
    std::uint32_t value = start;
    const int top = lua_gettop(state);
    for (int i = 1; i <= top; ++i)
        value = op(value, Argument(state, i));
    return value;
}

int Band(lua_State* state) {
    return PushUnsigned(state, Fold(state, "band", 0xFFFFFFFFu,
                                    [](std::uint32_t a, std::uint32_t b) { return a & b; }));
}

int Bor(lua_State* state) {
    return PushUnsigned(
        state, Fold(state, "bor", 0, [](std::uint32_t a, std::uint32_t b) { return a | b; }));
}

int Bxor(lua_State* state) {
    return PushUnsigned(
        state, Fold(state, "bxor", 0, [](std::uint32_t a, std::uint32_t b) { return a ^ b; }));
}

// True when at least one bit is set in all the arguments: 6 and 3 share bit 1, so the AND is 2.
int Btest(lua_State* state) {
    return PushBoolean(state, Fold(state, "btest", 0xFFFFFFFFu,
                                   [](std::uint32_t a, std::uint32_t b) { return a & b; }) != 0);
}

int Lrotate(lua_State* state) {
    CheckCount(state, "lrotate", 2, 2);
    return PushUnsigned(state, RotateLeft(Argument(state, 1), ToCount(lua_tonumber(state, 2))));
}

// A right rotation is a left one by the negated count; Rshift does the same with ShiftLeft.
int Rrotate(lua_State* state) {
    CheckCount(state, "rrotate", 2, 2);
    return PushUnsigned(state, RotateLeft(Argument(state, 1), -ToCount(lua_tonumber(state, 2))));
}

int Lshift(lua_State* state) {
    CheckCount(state, "lshift", 2, 2);
    return PushUnsigned(state, ShiftLeft(Argument(state, 1), ToCount(lua_tonumber(state, 2))));
}

int Rshift(lua_State* state) {
    CheckCount(state, "rshift", 2, 2);
    return PushUnsigned(state, ShiftLeft(Argument(state, 1), -ToCount(lua_tonumber(state, 2))));
}

// Shifts right with copies of bit 31 coming in; a negative count shifts left instead. The result
// is pushed unsigned, so a pattern with bit 31 set comes out as a large positive number.
int Arshift(lua_State* state) {
    CheckCount(state, "arshift", 2, 2);
    const std::uint32_t x = Argument(state, 1);
    const std::int64_t n = ToCount(lua_tonumber(state, 2));
    // Every original bit is gone here: far to the right only the sign is left, as all ones or 0,
    // and far to the left 0.
    if (n >= 32 || n <= -32)
        return PushUnsigned(state, n >= 0 && (x & 0x80000000u) ? 0xFFFFFFFFu : 0);
    if (n < 0)
        return PushUnsigned(state, x << -n);
    // The fill covers the top n bits: 0x80000000 by 4 gives 0x08000000 with fill 0xF0000000,
    // together 0xF8000000.
    const std::uint32_t fill = (x & 0x80000000u) && n > 0 ? ~(0xFFFFFFFFu >> n) : 0;
    return PushUnsigned(state, (x >> n) | fill);
}

// The field and width of extract and replace; raises their range errors.
// A width above 32 is refused with the "(field + width)" message as well:
// the unsigned sum alone would let a huge width wrap round below 32.
std::uint32_t FieldMask(lua_State* state, const char* name, std::uint32_t field,
                        std::uint32_t width) {
    const std::string prefix = std::string("bit32.") + name + ": out of range. ";
    if (field >= 32)
        Raise(state, prefix + "field >= 32");
    // The last bit of the field must be 31 or lower: field 24 with width 8 ends at 31 and passes,
    // width 9 ends at 32 and raises.
    if (field + width - 1 >= 32 || width > 32)
        Raise(state, prefix + "(field + width) >= 32");
    // Width 32 is handled apart because shifting 1u by 32 is undefined. Width 4 gives 16 - 1 = 15.
    return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
}

// Without a width one bit is read. From 0xABCD, field 4 and width 8 give 0xABC & 0xFF = 0xBC, or
// 188; only a width of 32 can give a negative result.
int Extract(lua_State* state) {
    const int count = lua_gettop(state);
    if (count < 2 || count > 3 || !NumbersFrom(state, 1))
        Raise(state, "bit32.extract: invalid arguments.");
    const std::uint32_t x = Argument(state, 1);
    const std::uint32_t field = Argument(state, 2);
    const std::uint32_t width = count == 3 ? Argument(state, 3) : 1;
    const std::uint32_t mask = FieldMask(state, "extract", field, width);
    return PushSigned(state, (x >> field) & mask);
}

int Replace(lua_State* state) {
    const int count = lua_gettop(state);
    if (count < 3 || count > 4 || !NumbersFrom(state, 1))
        Raise(state, "bit32.replace: invalid arguments.");
    const std::uint32_t x = Argument(state, 1);
    const std::uint32_t v = Argument(state, 2);
    const std::uint32_t field = Argument(state, 3);
    const std::uint32_t width = count == 4 ? Argument(state, 4) : 1;
    // The mask is moved up to the field, so bits of v beyond the width are dropped: v 0x1A at
    // field 4 with width 4 writes only 0xA0.
    const std::uint32_t mask = FieldMask(state, "replace", field, width) << field;
    return PushSigned(state, (x & ~mask) | ((v << field) & mask));
}

// flag32: the flags and the OR of the flag values from `first` on. The first
// flag value is converted without a check (a non-number counts as 0).
std::uint32_t FlagValues(lua_State* state, const char* name, int first) {
    const int count = lua_gettop(state);
    // The check resumes after the first flag value. For "set", argument 2 is also left unchecked,
    // as it is read as a boolean.
    if (count < first || !lua_isnumber(state, 1) || !NumbersFrom(state, first + 1))
        Invalid(state, "flag32", name);
    std::uint32_t values = 0;
    for (int i = first; i <= count; ++i)
        values |= Argument(state, i);
    return values;
}

int FlagUp(lua_State* state) {
    const std::uint32_t values = FlagValues(state, "up", 2);
    return PushSigned(state, Argument(state, 1) | values);
}

int FlagDown(lua_State* state) {
    const std::uint32_t values = FlagValues(state, "down", 2);
    return PushSigned(state, Argument(state, 1) & ~values);
}

// Argument 2 chooses between raising and clearing. By Lua's rules only nil and false clear, so a 0
// there raises: (4, 0, 1) gives 5, (5, false, 1) gives 4.
int FlagSet(lua_State* state) {
    const std::uint32_t values = FlagValues(state, "set", 3);
    const std::uint32_t flags = Argument(state, 1);
    return PushSigned(state, lua_toboolean(state, 2) ? flags | values : flags & ~values);
}

// One shared bit is enough; the flags need not hold all the values.
int FlagTest(lua_State* state) {
    const std::uint32_t values = FlagValues(state, "test", 2);
    return PushBoolean(state, (Argument(state, 1) & values) != 0);
}

// The null pair ends the list for luaL_register, so new entries go before it.
constexpr luaL_Reg kBit32[] = {
    {"bnot", Bnot},       {"band", Band},       {"bor", Bor},         {"bxor", Bxor},
    {"lrotate", Lrotate}, {"rrotate", Rrotate}, {"lshift", Lshift},   {"rshift", Rshift},
    {"arshift", Arshift}, {"extract", Extract}, {"replace", Replace}, {"btest", Btest},
    {nullptr, nullptr},
};

constexpr luaL_Reg kFlag32[] = {
    {"up", FlagUp}, {"down", FlagDown}, {"set", FlagSet}, {"test", FlagTest}, {nullptr, nullptr},
};

// luaL_register leaves the library table on the stack; going back to the saved top removes it.
void Open(lua_State* state, const char* name, const luaL_Reg* functions) {
    const int top = lua_gettop(state);
    luaL_register(state, name, functions);
    lua_settop(state, top);
}

}  // namespace

void OpenBit32Library(lua_State* state) {
    Open(state, "bit32", kBit32);
}

void OpenFlag32Library(lua_State* state) {
    Open(state, "flag32", kFlag32);
}
