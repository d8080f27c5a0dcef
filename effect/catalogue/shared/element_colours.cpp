/*
 * Looks up hit colours by element type in constant tables. The public functions turn the type into
 * a row index through row(), which maps unknown types to the last row, so the table reads need no
 * check of their own. The three set functions then pass their row to write_set, which copies it
 * out through the caller's pointers. Nothing is modified after start-up, so calls may come in any
 * order.
 */
#include "effect/catalogue/shared/element_colours.h"

#include <array>
#include <cstddef>

namespace tavrin::effect {
namespace {

using set_t = std::array<std::uint32_t, 4>;

// Rows 0..5 for types 1..6, row 6 the default.
constexpr std::array<std::uint32_t, 7> kSpark{0xC8C85032u, 0xC86464C8u, 0xC832C832u, 0xC8969632u,
                                              0xC8643296u, 0xC8C86432u, 0xC8C86432u};
// The top byte is 0, leaving only red, green and blue: 0xC85032 is 200, 80, 50. Rows 3 and 5 hold
// the same value here and in kShineEnd, so for types 4 and 6 the two colours do not differ.
constexpr std::array<std::uint32_t, 7> kShine{0xC85032u, 0x6464C8u, 0x32C832u, 0x969632u,
                                              0xC86496u, 0xC86432u, 0xC86432u};
constexpr std::array<std::uint32_t, 7> kShineEnd{0xC83232u, 0x3232C8u, 0x145014u, 0x969632u,
                                                 0x28143Cu, 0xC86432u, 0xC85032u};

constexpr std::array<set_t, 7> kSetA{{
    {0xB4C83232u, 0xFFC83232u, 0xA0C85032u, 0xF0C83232u},
    {0xB43232C8u, 0xFF3232C8u, 0xA06464C8u, 0xF03232C8u},
    {0x7864F064u, 0xC864F064u, 0x8C32C832u, 0xF064F064u},
    {0x64969632u, 0xC8969632u, 0x8CC86432u, 0xF0969632u},
    {0xA0643296u, 0xF0643296u, 0x8CC86496u, 0xF0643296u},
    {0x6EC86432u, 0xDCC86432u, 0x8C502814u, 0xF0502814u},
    {0x8C6464C8u, 0xC86464C8u, 0xB43232C8u, 0xC86464C8u},
}};
// Rows 0 to 5 differ from kSetA only in the alpha of the second and third colours: the second is
// lower and the third higher. The default row has its own hues, so a change to one table is not
// simply a change to the other.
constexpr std::array<set_t, 7> kSetB{{
    {0xB4C83232u, 0x78C83232u, 0xDCC85032u, 0xF0C83232u},
    {0xB43232C8u, 0x783232C8u, 0xC86464C8u, 0xF03232C8u},
    {0x7864F064u, 0x5A64F064u, 0xC832C832u, 0xF064F064u},
    {0x64969632u, 0x5A969632u, 0xC8C86432u, 0xF0969632u},
    {0xA0643296u, 0x6E643296u, 0xDCC86496u, 0xF0643296u},
    {0x6EC86432u, 0x64C86432u, 0xDC502814u, 0xF0502814u},
    {0x8CC86432u, 0x506464C8u, 0xDCC85032u, 0xF0C85032u},
}};
// For types 1 to 6 the first and fourth colours match the other two sets. The second follows kSetA
// except for type 5, and the third follows kSetB except for type 6.
constexpr std::array<set_t, 7> kSetC{{
    {0xB4C83232u, 0xFFC83232u, 0xDCC85032u, 0xF0C83232u},
    {0xB43232C8u, 0xFF3232C8u, 0xC86464C8u, 0xF03232C8u},
    {0x7864F064u, 0xC864F064u, 0xC832C832u, 0xF064F064u},
    {0x64969632u, 0xC8969632u, 0xC8C86432u, 0xF0969632u},
    {0xA0643296u, 0xDC643296u, 0xDCC86496u, 0xF0643296u},
    {0x6EC86432u, 0xDCC86432u, 0x8C502814u, 0xF0502814u},
    {0x8CC86432u, 0xC8C86432u, 0xDCC85032u, 0xF0C85032u},
}};

// Rows 0 to 5 repeat the first two colours of kSetA; the default row differs from it in the alpha
// of line. Keep them in step when editing either.
constexpr std::array<hit_flash_colours_t, 7> kHitFlash{{
    {0xB4C83232u, 0xFFC83232u},
    {0xB43232C8u, 0xFF3232C8u},
    {0x7864F064u, 0xC864F064u},
    {0x64969632u, 0xC8969632u},
    {0xA0643296u, 0xF0643296u},
    {0x6EC86432u, 0xDCC86432u},
    {0x786464C8u, 0xC86464C8u},
}};

// The row of a type: 0..5 for 1..6, else 6, the default.
std::size_t row(std::int32_t type) {
    // The range test comes before the cast, so a negative type cannot wrap to a huge index. Type 3
    // gives row 2; 0, 7 and -1 give row 6.
    return type >= 1 && type <= 6 ? static_cast<std::size_t>(type - 1) : 6u;
}

void write_set(const set_t& set, std::uint32_t* first, std::uint32_t* second, std::uint32_t* third,
               std::uint32_t* fourth) {
    // The order of the pointers must match the order within a row. If a caller passes the same
    // address twice, the later colour stays.
    std::uint32_t* const out[4] = {first, second, third, fourth};
    for (std::size_t i = 0; i < 4; ++i) {
        if (out[i] != nullptr)
            *out[i] = set[i];
    }
}

}  // namespace

std::uint32_t ElementSparkColour(std::int32_t type) {
    return kSpark[row(type)];
}

std::uint32_t ElementShineColour(std::int32_t type) {
    return kShine[row(type)];
}

std::uint32_t ElementShineEndColour(std::int32_t type) {
    return kShineEnd[row(type)];
}

void ElementColourSetA(std::int32_t type, std::uint32_t* first, std::uint32_t* second,
                       std::uint32_t* third, std::uint32_t* fourth) {
    write_set(kSetA[row(type)], first, second, third, fourth);
}

void ElementColourSetB(std::int32_t type, std::uint32_t* first, std::uint32_t* second,
                       std::uint32_t* third, std::uint32_t* fourth) {
    write_set(kSetB[row(type)], first, second, third, fourth);
}

void ElementColourSetC(std::int32_t type, std::uint32_t* first, std::uint32_t* second,
                       std::uint32_t* third, std::uint32_t* fourth) {
    write_set(kSetC[row(type)], first, second, third, fourth);
}

hit_flash_colours_t ElementHitFlashColours(std::int32_t type) {
    return kHitFlash[row(type)];
}

}  // namespace tavrin::effect
