// The hand-typed rows of the effect numbers: any text is read or refused
// with a line number, never crashes; what is read compares against an
// empty call record without fault.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "device/effect_request.h"
#include "effect/runtime/call_record.h"
#include "fuzz/fuzz_support.h"
#include "tools/screen_kit/effect_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tavrin::effect::EffectRequest request;
    request.scale[0] = 1.5f;
    request.set_param1(0.5f);
    std::map<std::int32_t, screen_kit::number_row_t> rows;
    std::string error;
    if (!screen_kit::read_effect_rows(text, request, rows, error)) {
        fuzz_support::Check(error.starts_with("line "));
        return 0;
    }
    const tavrin::effect::call_log_t empty;
    for (const auto& [number, row] : rows)
        (void)screen_kit::compare_effect_row(row, empty, "none");
    return 0;
}
