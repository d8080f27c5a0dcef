/*
 * Checks the texts given for result codes and the conversion of exceptions and error numbers into
 * such codes. ExceptionToHResult takes no argument and finds the exception being handled by
 * itself, so the tests throw through HResultOf, which calls it inside a catch block. The two steps
 * behind generic error codes, CrtErrcFromErrno and ErrcToHResult, also have tables of their own,
 * so a wrong code can be traced to one of them.
 */
#include "base/hresult.h"

#include <cerrno>
#include <cstdint>
#include <future>
#include <ios>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <typeinfo>

#include <gtest/gtest.h>

namespace {

template <class Throw>
HRESULT HResultOf(Throw&& throw_it) {
    try {
        throw_it();
    } catch (...) {
        return ExceptionToHResult();
    }
    // Reached when nothing was thrown. The handler can give S_OK as well, as it does for a
    // system_error with value 0.
    return S_OK;
}

// A category that maps its values to itself, as no standard one.
class OwnCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "own"; }
    std::string message(int) const override { return "own"; }
};

}  // namespace

TEST(HResultText, NamesTheKnownCodes) {
    struct Case {
        // Kept unsigned because failure codes have the top bit set: 0x80004005 doesn't fit a
        // signed 32-bit HRESULT as a positive number, so MakeHResult converts it.
        std::uint32_t code;
        const char* text;
    };
    const Case cases[] = {
        {0x00000000u, "S_OK"},
        {0x8876086Cu, "D3DERR_INVALIDCALL"},
        {0x8876017Cu, "D3DERR_OUTOFVIDEOMEMORY"},
        {0x88760868u, "D3DERR_DEVICELOST"},
        {0x88760869u, "D3DERR_DEVICENOTRESET"},
        {0x0876086Fu, "D3DOK_NOAUTOGEN"},
        {0x08760875u, "S_NOT_RESIDENT"},
        {0x08760878u, "S_PRESENT_OCCLUDED"},
        {0x88760874u, "D3DERR_DEVICEHUNG"},
        {0x88760884u, "D3DERR_PRESENT_STATISTICS_DISJOINT"},
        {0x80004005u, "E_FAIL"},
        {0x8007000Eu, "E_OUTOFMEMORY"},
        {0x88760384u, "D3DXFERR_BADOBJECT"},
        {0x88760395u, "D3DXFERR_BADCACHEFILE"},
        {0x88760B54u, "D3DXERR_CANNOTMODIFYINDEXBUFFER"},
        {0x88760B5Cu, "D3DXERR_CANNOTREMOVELASTITEM"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetHResultText(MakeHResult(c.code)), c.text) << std::hex << c.code;
    }
}

TEST(HResultText, UnlistedCodesGiveSuccessOrTheirNumber) {
    // The sign decides for unlisted codes: 0x12345 has the top bit clear and counts as success,
    // while 0x80001234 is negative and is printed as eight lower-case hex digits.
    EXPECT_EQ(GetHResultText(0x12345), "Success");
    EXPECT_EQ(GetHResultText(1), "Success");
    EXPECT_EQ(GetHResultText(MakeHResult(0x80001234u)), "Error (0x80001234)");
    EXPECT_EQ(GetHResultText(MakeHResult(0x8007ABCDu)), "Error (0x8007abcd)");
    EXPECT_EQ(GetHResultText(MakeHResult(0xFFFFFFFFu)), "Error (0xffffffff)");
}

TEST(ExceptionToHResult, StandardExceptionsGiveTheirCodes) {
    // The specific types have to be told apart before their bases. out_of_range, domain_error,
    // invalid_argument and length_error derive from logic_error, and overflow_error derives from
    // runtime_error; tested after those, they would all give E_FAIL.
    EXPECT_EQ(HResultOf([] { throw std::out_of_range("x"); }), MakeHResult(0x8000000Bu));
    EXPECT_EQ(HResultOf([] { throw 7; }), E_FAIL);
    EXPECT_EQ(HResultOf([] { throw std::bad_alloc(); }), E_OUTOFMEMORY);
    EXPECT_EQ(HResultOf([] { throw std::bad_cast(); }), MakeHResult(0x8007065Du));
    EXPECT_EQ(HResultOf([] { throw std::domain_error("x"); }), E_INVALIDARG);
    EXPECT_EQ(HResultOf([] { throw std::invalid_argument("x"); }), E_INVALIDARG);
    EXPECT_EQ(HResultOf([] { throw std::length_error("x"); }), MakeHResult(0x8007007Au));
    EXPECT_EQ(HResultOf([] { throw std::overflow_error("x"); }), MakeHResult(0x8002000Au));
    EXPECT_EQ(HResultOf([] { throw std::runtime_error("x"); }), E_FAIL);
    EXPECT_EQ(HResultOf([] { throw std::logic_error("x"); }), E_FAIL);
}

TEST(ExceptionToHResult, SystemErrorsByCategory) {
    auto of = [](std::error_code code) {
        return HResultOf([&] { throw std::system_error(code); });
    };
    // Generic values go through this system's errno to the runtime's errc.
    EXPECT_EQ(of({ENOENT, std::generic_category()}), MakeHResult(0x80070002u));
    // On Linux ENAMETOOLONG is 36, but the runtime's 36 means a deadlock and gives 0x8007046B. The
    // number therefore has to become the runtime's 38 before the table is asked.
    EXPECT_EQ(of({ENAMETOOLONG, std::generic_category()}), MakeHResult(0x8007006Fu));
    EXPECT_EQ(of({EADDRINUSE, std::generic_category()}), MakeHResult(0x80072740u));
    EXPECT_EQ(of({EILSEQ, std::generic_category()}), MakeHResult(0x80070246u));
    EXPECT_EQ(of(std::make_error_code(std::errc::permission_denied)), E_ACCESSDENIED);
    // System values are errno values: their Win32 errors under facility 7.
    EXPECT_EQ(of({ENOENT, std::system_category()}), MakeHResult(0x80070002u));
    // EACCES becomes Win32 error 5, and 5 under facility 7 is 0x80070005, the value of
    // E_ACCESSDENIED.
    EXPECT_EQ(of({EACCES, std::system_category()}), E_ACCESSDENIED);
    EXPECT_EQ(of({0, std::system_category()}), S_OK);
    // The stream and future categories, and one of our own.
    EXPECT_EQ(of(std::make_error_code(std::io_errc::stream)), MakeHResult(0x8007006Eu));
    EXPECT_EQ(of(std::make_error_code(std::future_errc::broken_promise)), MakeHResult(0x8007139Fu));
    // Static because an error_code refers to its category by address, and the thrown exception
    // still uses it in the handler.
    static const OwnCategory own;
    EXPECT_EQ(of({3, own}), E_FAIL);
}

TEST(ExceptionToHResult, StreamFailureIsAnInputOutputError) {
    // ios_base::failure derives from system_error and carries io_errc::stream by default, hence
    // the same code as for that value above.
    EXPECT_EQ(HResultOf([] { throw std::ios_base::failure("x"); }), MakeHResult(0x8007006Eu));
}

TEST(ExceptionToHResult, OutsideAHandlerGivesFail) {
    // With no exception in flight a bare rethrow would end the program, so this case must be
    // noticed first.
    EXPECT_EQ(ExceptionToHResult(), E_FAIL);
}

TEST(ErrcToHResult, TableRows) {
    struct Case {
        int errc;
        std::uint32_t hr;
    };
    // Several numbers may share a code, as 1 and 13 do. The row for 80 gives 1, which is not
    // negative and so counts as success. The last four rows give E_FAIL; among them -1 is what
    // CrtErrcFromErrno returns for an errno without a counterpart.
    const Case cases[] = {
        {0, 0},
        {1, 0x80070005u},
        {13, 0x80070005u},
        {2, 0x80070002u},
        {12, 0x8007000Eu},
        {36, 0x8007046Bu},
        {42, 0x80070246u},
        {80, 1},
        {100, 0x80072740u},
        {129, 0x80004021u},
        {132, 0x8002000Au},
        {140, 0x80072733u},
        {114, 0x80004005u},
        {26, 0x80004005u},
        {-1, 0x80004005u},
        {141, 0x80004005u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrcToHResult(c.errc), MakeHResult(c.hr)) << "errc " << c.errc;
    }
}

TEST(CrtErrcFromErrno, NumbersThatDifferBetweenTheSystems) {
    struct Case {
        int err;
        int errc;
    };
    // ENOTBLK and EHOSTDOWN have no number in the runtime and give -1, which ErrcToHResult turns
    // into E_FAIL.
    const Case cases[] = {
        {0, 0},           {ENOENT, 2},      {EDEADLK, 36}, {ENAMETOOLONG, 38}, {ENOLCK, 39},
        {ENOSYS, 40},     {ENOTEMPTY, 41},  {EILSEQ, 42},  {ETXTBSY, 139},     {EADDRINUSE, 100},
        {ETIMEDOUT, 138}, {EOVERFLOW, 132}, {ENOTBLK, -1}, {EHOSTDOWN, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CrtErrcFromErrno(c.err), c.errc) << "errno " << c.err;
}
