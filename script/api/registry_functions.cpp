/*
 * Gives scripts 32-bit values in one fixed section of the settings store, and a reading of the
 * high-resolution clock.
 */
#include "script/api/registry_functions.h"

#include <cstdint>

#include "base/clock.h"
#include "base/store/registry.h"
#include "script/api/binding_frame.h"

namespace tavrin::api {

namespace {

constexpr char16_t kSection[] = u"Main";

}  // namespace

void getregistry_body(binding_call_t& call) {
    // The read's result is not looked at, so this 0 is what the script gets when the read stores
    // nothing.
    std::int32_t value = 0;
    // nil converts to "", the unnamed value.
    RegReadValue(kSection, call.wide(1), &value, sizeof(value));
    call.return_number(value);
}

void setregistry_body(binding_call_t& call) {
    const std::int32_t value = call.int32(2);
    RegWriteValue(kSection, call.wide(1), REG_DWORD, &value, sizeof(value));
}

void get_timer_body(binding_call_t& call) {
    call.return_number(GetHighResolutionTime());
}

}  // namespace tavrin::api
