#include "script/api/random_functions.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/math/random.h"
#include "base/math/random_range.h"
#include "script/api/binding_frame.h"

namespace tavrin::api {

namespace {

struct lot_t {
    std::int32_t value;
    std::int32_t weight;
};

std::vector<lot_t>& lots() {
    static std::vector<lot_t> list;
    return list;
}

// A uniform integer from 0 to 2147483647.
std::int32_t draw() {
    return RandomRange({0, 2147483647});
}

// Mend: the weights are summed in 64 bits; a 32-bit sum wraps, so two
// weights of 2,000,000,000 drew nothing.
std::int64_t lot_sum() {
    std::int64_t sum = 0;
    for (const lot_t& lot : lots()) {
        sum += lot.weight;
    }
    return sum;
}

}  // namespace

void random_body(binding_call_t& call) {
    const std::int32_t a = call.int32(1);
    const std::int32_t b = call.int32(2);
    if (a == b) {
        call.return_number(a == 0 ? 0 : draw() % a);
        return;
    }
    // Mend: the span is taken in 64 bits; in 32 bits the full range wraps to
    // 0 and always gave the low end.
    const std::int64_t low = std::min(a, b);
    const std::int64_t span = static_cast<std::int64_t>(std::max(a, b)) - low + 1;
    call.return_number(static_cast<double>(low + draw() % span));
}

void frandom_body(binding_call_t& call) {
    const float a = call.real32(1);
    const float b = call.real32(2);
    if (a == b) {
        call.return_number(a * RandomFloatRange({0.0f, 1.0f}));
        return;
    }
    call.return_number(RandomFloatRange({std::min(a, b), std::max(a, b)}));
}

void clearlot_body(binding_call_t&) {
    lots().clear();
}

void setlot_body(binding_call_t& call) {
    lots().push_back({call.int32(1), call.int32(2)});
}

void totallot_body(binding_call_t& call) {
    call.return_number(static_cast<double>(lot_sum()));
}

void getlot_body(binding_call_t& call) {
    const std::int64_t sum = lot_sum();
    if (lots().empty() || sum <= 0) {
        call.return_number(-1);
        return;
    }
    const std::int64_t r = draw() % sum;
    std::int64_t running = 0;
    for (const lot_t& lot : lots()) {
        if (lot.weight == 0) {
            continue;
        }
        running += lot.weight;
        if (running > r) {
            call.return_number(lot.value);
            return;
        }
    }
    // Only negative weights leave the walk without a choice.
    call.return_number(-1);
}

}  // namespace tavrin::api
