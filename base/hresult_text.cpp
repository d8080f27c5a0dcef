/*
 * Gives a result code a readable text for log lines. GetHResultText looks the code up in a fixed
 * table of names, whose Direct3D and D3DX rows are built from their decimal numbers by two small
 * helpers. A code without a row falls back to a text chosen by its sign. The table is constant and
 * the result is a fresh string, so calls share no changing state.
 */
#include "base/hresult.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace {

// Direct3D codes are facility 0x876: failures 0x88760000 | n, successes
// 0x08760000 | n.
constexpr std::uint32_t D3dFailure(std::uint32_t n) {
    // D3DERR_INVALIDCALL is number 2156, or 0x86C, which gives 0x8876086C. The OR works as a sum
    // because every number used here fits in the low 16 bits.
    return 0x88760000u | n;
}
constexpr std::uint32_t D3dSuccess(std::uint32_t n) {
    return 0x08760000u | n;
}

// The code is kept unsigned so that failure values can be written as plain hex literals.
struct NamedCode {
    std::uint32_t code;
    std::string_view name;
};

// The size must follow the rows: one row too many does not compile, while a size too large leaves
// rows of code 0 with an empty name at the end. S_OK stands first, so it would still be found
// before those.
constexpr std::array<NamedCode, 67> kNames{{
    {0x00000000u, "S_OK"},
    {D3dSuccess(2159), "D3DOK_NOAUTOGEN"},
    {D3dSuccess(2165), "S_NOT_RESIDENT"},
    {D3dSuccess(2166), "S_RESIDENT_IN_SHARED_MEMORY"},
    {D3dSuccess(2167), "S_PRESENT_MODE_CHANGED"},
    {D3dSuccess(2168), "S_PRESENT_OCCLUDED"},
    {0x80004001u, "E_NOTIMPL"},
    {0x80004002u, "E_NOINTERFACE"},
    {0x80004005u, "E_FAIL"},
    {0x8007000Eu, "E_OUTOFMEMORY"},
    {0x80070057u, "E_INVALIDARG"},
    {D3dFailure(380), "D3DERR_OUTOFVIDEOMEMORY"},
    {D3dFailure(540), "D3DERR_WASSTILLDRAWING"},
    {D3dFailure(2072), "D3DERR_WRONGTEXTUREFORMAT"},
    {D3dFailure(2073), "D3DERR_UNSUPPORTEDCOLOROPERATION"},
    {D3dFailure(2074), "D3DERR_UNSUPPORTEDCOLORARG"},
    {D3dFailure(2075), "D3DERR_UNSUPPORTEDALPHAOPERATION"},
    {D3dFailure(2076), "D3DERR_UNSUPPORTEDALPHAARG"},
    {D3dFailure(2077), "D3DERR_TOOMANYOPERATIONS"},
    {D3dFailure(2078), "D3DERR_CONFLICTINGTEXTUREFILTER"},
    {D3dFailure(2079), "D3DERR_UNSUPPORTEDFACTORVALUE"},
    {D3dFailure(2081), "D3DERR_CONFLICTINGRENDERSTATE"},
    {D3dFailure(2082), "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
    {D3dFailure(2086), "D3DERR_CONFLICTINGTEXTUREPALETTE"},
    {D3dFailure(2087), "D3DERR_DRIVERINTERNALERROR"},
    {D3dFailure(2150), "D3DERR_NOTFOUND"},
    {D3dFailure(2151), "D3DERR_MOREDATA"},
    {D3dFailure(2152), "D3DERR_DEVICELOST"},
    {D3dFailure(2153), "D3DERR_DEVICENOTRESET"},
    {D3dFailure(2154), "D3DERR_NOTAVAILABLE"},
    {D3dFailure(2155), "D3DERR_INVALIDDEVICE"},
    {D3dFailure(2156), "D3DERR_INVALIDCALL"},
    {D3dFailure(2157), "D3DERR_DRIVERINVALIDCALL"},
    {D3dFailure(2160), "D3DERR_DEVICEREMOVED"},
    {D3dFailure(2164), "D3DERR_DEVICEHUNG"},
    {D3dFailure(2171), "D3DERR_UNSUPPORTEDOVERLAY"},
    {D3dFailure(2172), "D3DERR_UNSUPPORTEDOVERLAYFORMAT"},
    {D3dFailure(2173), "D3DERR_CANNOTPROTECTCONTENT"},
    {D3dFailure(2174), "D3DERR_UNSUPPORTEDCRYPTO"},
    {D3dFailure(2180), "D3DERR_PRESENT_STATISTICS_DISJOINT"},
    {D3dFailure(900), "D3DXFERR_BADOBJECT"},
    {D3dFailure(901), "D3DXFERR_BADVALUE"},
    {D3dFailure(902), "D3DXFERR_BADTYPE"},
    {D3dFailure(903), "D3DXFERR_NOTFOUND"},
    {D3dFailure(904), "D3DXFERR_NOTDONEYET"},
    {D3dFailure(905), "D3DXFERR_FILENOTFOUND"},
    {D3dFailure(906), "D3DXFERR_RESOURCENOTFOUND"},
    {D3dFailure(907), "D3DXFERR_BADRESOURCE"},
    {D3dFailure(908), "D3DXFERR_BADFILETYPE"},
    {D3dFailure(909), "D3DXFERR_BADFILEVERSION"},
    {D3dFailure(910), "D3DXFERR_BADFILEFLOATSIZE"},
    {D3dFailure(911), "D3DXFERR_BADFILE"},
    {D3dFailure(912), "D3DXFERR_PARSEERROR"},
    {D3dFailure(913), "D3DXFERR_BADARRAYSIZE"},
    {D3dFailure(914), "D3DXFERR_BADDATAREFERENCE"},
    {D3dFailure(915), "D3DXFERR_NOMOREOBJECTS"},
    {D3dFailure(916), "D3DXFERR_NOMOREDATA"},
    {D3dFailure(917), "D3DXFERR_BADCACHEFILE"},
    {D3dFailure(2900), "D3DXERR_CANNOTMODIFYINDEXBUFFER"},
    {D3dFailure(2901), "D3DXERR_INVALIDMESH"},
    {D3dFailure(2902), "D3DXERR_CANNOTATTRSORT"},
    {D3dFailure(2903), "D3DXERR_SKINNINGNOTSUPPORTED"},
    {D3dFailure(2904), "D3DXERR_TOOMANYINFLUENCES"},
    {D3dFailure(2905), "D3DXERR_INVALIDDATA"},
    {D3dFailure(2906), "D3DXERR_LOADEDMESHASNODATA"},
    {D3dFailure(2907), "D3DXERR_DUPLICATENAMEDFRAGMENT"},
    {D3dFailure(2908), "D3DXERR_CANNOTREMOVELASTITEM"},
}};

}  // namespace

std::string GetHResultText(HRESULT code) {
    // The same 32 bits as unsigned, for comparing with the table and for printing as hex.
    const auto value = static_cast<std::uint32_t>(code);
    // A linear search in which the first matching row wins.
    for (const NamedCode& named : kNames) {
        if (named.code == value)
            return std::string(named.name);
    }
    // Must come after the search, or named successes such as D3DOK_NOAUTOGEN would lose their
    // names. Code 1 has no row and gives "Success".
    if (code >= 0)
        return "Success";
    // The longest text, such as "Error (0x80070005)", takes 18 characters and a terminator, so 32
    // bytes are enough.
    char text[32];
    const int n = std::snprintf(text, sizeof text, "Error (0x%08x)", static_cast<unsigned>(value));
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof text)
        return "Error";
    return text;
}
