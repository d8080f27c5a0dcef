#pragma once

// The identification of an item that the game subsystems share, with the
// item-kind tests they ask of it.

#include <cstdint>

namespace tavrin {

// Item type codes that the game rules single out.
// Money: the one type a thief that takes only money takes.
inline constexpr std::uint32_t kItemTypeMoney = 0x21000060;
// The breakable item: thrown, it may break where it lands.
inline constexpr std::uint32_t kItemTypeBreakable = 0x21000061;
// The item whose thrown effect is the system skill of its own number.
inline constexpr std::uint32_t kItemTypeOwnSkill = 0x21000063;

struct item_code_t {
    std::uint32_t type_code = 0;  // such as kItemTypeMoney
    std::int32_t kind = 0;

    // The kind is 6, 10 or 11.
    bool is_kind_6_10_or_11() const noexcept { return kind == 6 || kind == 10 || kind == 11; }
    // The kind is 6 to 10 and the type code is kItemTypeMoney
    // (kItemTypeBreakable, kItemTypeOwnSkill).
    bool is_21000060() const noexcept { return is_kind_6_to_10() && type_code == kItemTypeMoney; }
    bool is_21000061() const noexcept {
        return is_kind_6_to_10() && type_code == kItemTypeBreakable;
    }
    bool is_21000063() const noexcept {
        return is_kind_6_to_10() && type_code == kItemTypeOwnSkill;
    }

private:
    bool is_kind_6_to_10() const noexcept { return kind >= 6 && kind <= 10; }
};

}  // namespace tavrin
