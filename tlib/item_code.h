#pragma once

// The identification of an item that the game subsystems share, with the
// item-kind tests they ask of it.

#include <cstdint>

namespace tavrin {

struct item_code_t {
    std::uint32_t type_code = 0;  // such as 0x21000060
    std::int32_t kind = 0;

    // The kind is 6, 10 or 11.
    bool is_kind_6_10_or_11() const noexcept { return kind == 6 || kind == 10 || kind == 11; }
    // The kind is 6 to 10 and the type code is 0x21000060 (0x21000061,
    // 0x21000063).
    bool is_21000060() const noexcept { return is_kind_6_to_10() && type_code == 0x21000060; }
    bool is_21000061() const noexcept { return is_kind_6_to_10() && type_code == 0x21000061; }
    bool is_21000063() const noexcept { return is_kind_6_to_10() && type_code == 0x21000063; }

private:
    bool is_kind_6_to_10() const noexcept { return kind >= 6 && kind <= 10; }
};

}  // namespace tavrin
