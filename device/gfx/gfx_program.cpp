/*
 * Stores uniform values by name for a program. Each setter checks its arguments first, so a
 * refused call leaves the map untouched, then replaces the whole entry for that name.
 */
#include "device/gfx/gfx_program.h"

namespace gfx {
namespace {

// Uniform arrays larger than this are refused (a 4x4 matrix array of 256).
constexpr std::uint32_t kMaxUniformValues = 4096;

bool ValidUniform(const char* name, const void* values, std::uint32_t count) {
    return name && *name && (values || count == 0) && count <= kMaxUniformValues;
}

}  // namespace

HRESULT ProgramValues::SetFloats(const char* name, const float* values, std::uint32_t count) {
    if (!ValidUniform(name, values, count))
        return D3DERR_INVALIDCALL;
    Value& v = values_[name];
    v.is_float = true;
    v.floats.assign(values, values + count);
    // A name holds one type at a time: setting floats over earlier integers empties the integers,
    // so no stale values remain beside is_float.
    v.ints.clear();
    return D3D_OK;
}

HRESULT ProgramValues::SetInts(const char* name, const std::int32_t* values, std::uint32_t count) {
    if (!ValidUniform(name, values, count))
        return D3DERR_INVALIDCALL;
    Value& v = values_[name];
    v.is_float = false;
    v.ints.assign(values, values + count);
    v.floats.clear();
    return D3D_OK;
}

}  // namespace gfx
