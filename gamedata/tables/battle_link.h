#pragma once

// What item generation and identification ask of the battle system: whether
// a battle runs and the generator set it holds. The battle implements the
// link; the callers hand it in.

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/math/random.h"

namespace tavrin::battle {

// Four 64-bit xorshift generators held together, members 0 to 3. Item
// generation draws its appends and level from member 0 (through a copy),
// the extra-append roll from member 1 and the curse roll from member 2;
// identification draws from member 3. The running battle holds one in its
// saved state.
struct generator_set_t {
    static constexpr std::size_t member_count = 4;

    std::array<Xorshift::xorshift_t<64>, member_count> members{
        Xorshift::xorshift_t<64>{0u, 0u}, Xorshift::xorshift_t<64>{0u, 0u},
        Xorshift::xorshift_t<64>{0u, 0u}, Xorshift::xorshift_t<64>{0u, 0u}};

    Xorshift::xorshift_t<64>& operator[](std::size_t i) { return members[i]; }
    const Xorshift::xorshift_t<64>& operator[](std::size_t i) const { return members[i]; }

    friend bool operator==(const generator_set_t&, const generator_set_t&) = default;
};

}  // namespace tavrin::battle

namespace tavrin::data {

class battle_link_t {
public:
    virtual ~battle_link_t() = default;

    // Whether a battle process holding a battle system exists.
    virtual bool battle_running() const = 0;
    // The running battle's generator set; null without a battle.
    virtual battle::generator_set_t* live_generators() = 0;
};

// The link outside every battle: no battle runs.
class no_battle_link_t final : public battle_link_t {
public:
    bool battle_running() const override { return false; }
    battle::generator_set_t* live_generators() override { return nullptr; }
};

}  // namespace tavrin::data
