/*
 * Maps caught exceptions, std::error_code values and C runtime error numbers to HRESULTs.
 * ExceptionToHResult rethrows the current exception to sort it by type; a std::system_error goes
 * on to ErrorCodeToHResult, which picks a route by the code's category. Generic codes pass through
 * two tables in a fixed order: CrtErrcFromErrno turns this system's errno into the Windows
 * runtime's number, and ErrcToHResult turns that number into the result. System codes skip both
 * tables and go through the platform's Win32 mapping instead.
 */
#include "base/hresult.h"

#include <cerrno>
#include <cstdint>
#include <exception>
#include <future>
#include <ios>
#include <new>
#include <stdexcept>
#include <system_error>
#include <typeinfo>

#include "platform/win32_types.h"

namespace {

// Failure codes such as 0x80070002 lie above the range of a signed 32-bit HRESULT, so the tables
// write them as unsigned literals and convert them here.
constexpr HRESULT H(std::uint32_t v) {
    return MakeHResult(v);
}

// The HRESULT of a std::system_error's code.
HRESULT ErrorCodeToHResult(const std::error_code& code) {
    int v = 0;
    // Tested before the default condition is asked for, because the system category maps known
    // errno values to generic conditions, and those would then take the CRT table route instead of
    // the Win32 one.
    if (code.category() == std::system_category()) {
        v = code.value();
    } else {
        // A category may translate its codes to a portable condition; one that does not gives back
        // the same value in its own category. That is how stream and future codes still show their
        // own category below.
        const std::error_condition condition =
            code.category().default_error_condition(code.value());
        const std::error_category& category = condition.category();
        if (category == std::system_category()) {
            v = condition.value();
        } else if (category == std::generic_category()) {
            // The renumbering must come first, as the two systems use the same numbers for
            // different errors: ENAMETOOLONG is 36 on Linux and becomes 38, which gives
            // 0x8007006F, while a raw 36 would give the deadlock result 0x8007046B.
            return ErrcToHResult(CrtErrcFromErrno(condition.value()));
        } else if (category == std::iostream_category()) {
            // The code's own value is ignored; every iostream code gives 0x8007006E.
            return ErrcToHResult(5);  // io_error
        } else if (category == std::future_category()) {
            return H(0x8007139F);
        } else {
            return E_FAIL;
        }
    }
    // Only positive values are errno values to translate. Zero stays 0, which is success, and a
    // negative value is returned unchanged as if it were an HRESULT already.
    if (v <= 0)
        return v;
    // System-category values here are errno values; the log and the callers
    // expect the Win32 error that stands for them.
    return HRESULT_FROM_WIN32(platform::win32_error_from_errno(v));
}

}  // namespace

// The case labels are this system's errno macros and the results are fixed Windows numbers, so low
// values mostly pass through unchanged while later ones differ. Macros that share one value here,
// such as EAGAIN and EWOULDBLOCK, can have only one label, since a duplicate case does not
// compile.
int CrtErrcFromErrno(int err) {
    switch (err) {
        case 0:
            return 0;
        case EPERM:
            return 1;
        case ENOENT:
            return 2;
        case ESRCH:
            return 3;
        case EINTR:
            return 4;
        case EIO:
            return 5;
        case ENXIO:
            return 6;
        case E2BIG:
            return 7;
        case ENOEXEC:
            return 8;
        case EBADF:
            return 9;
        case ECHILD:
            return 10;
        case EAGAIN:
            return 11;  // also EWOULDBLOCK here
        case ENOMEM:
            return 12;
        case EACCES:
            return 13;
        case EFAULT:
            return 14;
        case EBUSY:
            return 16;
        case EEXIST:
            return 17;
        case EXDEV:
            return 18;
        case ENODEV:
            return 19;
        case ENOTDIR:
            return 20;
        case EISDIR:
            return 21;
        case EINVAL:
            return 22;
        case ENFILE:
            return 23;
        case EMFILE:
            return 24;
        case ENOTTY:
            return 25;
        case EFBIG:
            return 27;
        case ENOSPC:
            return 28;
        case ESPIPE:
            return 29;
        case EROFS:
            return 30;
        case EMLINK:
            return 31;
        case EPIPE:
            return 32;
        case EDOM:
            return 33;
        case ERANGE:
            return 34;
        case EDEADLK:
            return 36;
        case ENAMETOOLONG:
            return 38;
        case ENOLCK:
            return 39;
        case ENOSYS:
            return 40;
        case ENOTEMPTY:
            return 41;
        case EILSEQ:
            return 42;
        case EADDRINUSE:
            return 100;
        case EADDRNOTAVAIL:
            return 101;
        case EAFNOSUPPORT:
            return 102;
        case EALREADY:
            return 103;
        case EBADMSG:
            return 104;
        case ECANCELED:
            return 105;
        case ECONNABORTED:
            return 106;
        case ECONNREFUSED:
            return 107;
        case ECONNRESET:
            return 108;
        case EDESTADDRREQ:
            return 109;
        case EHOSTUNREACH:
            return 110;
        case EIDRM:
            return 111;
        case EINPROGRESS:
            return 112;
        case EISCONN:
            return 113;
        case ELOOP:
            return 114;
        case EMSGSIZE:
            return 115;
        case ENETDOWN:
            return 116;
        case ENETRESET:
            return 117;
        case ENETUNREACH:
            return 118;
        case ENOBUFS:
            return 119;
        case ENODATA:
            return 120;
        case ENOLINK:
            return 121;
        case ENOMSG:
            return 122;
        case ENOPROTOOPT:
            return 123;
        case ENOSR:
            return 124;
        case ENOSTR:
            return 125;
        case ENOTCONN:
            return 126;
        case ENOTRECOVERABLE:
            return 127;
        case ENOTSOCK:
            return 128;
        case ENOTSUP:
            return 129;  // also EOPNOTSUPP here; taken as "not supported"
        case EOVERFLOW:
            return 132;
        case EOWNERDEAD:
            return 133;
        case EPROTO:
            return 134;
        case EPROTONOSUPPORT:
            return 135;
        case EPROTOTYPE:
            return 136;
        case ETIME:
            return 137;
        case ETIMEDOUT:
            return 138;
        case ETXTBSY:
            return 139;
        // ErrcToHResult has no case for -1, so an unknown errno ends as E_FAIL.
        default:
            return -1;
    }
}

// Takes Windows runtime numbers, not errno values of this system; an errno has to go through
// CrtErrcFromErrno first. Several numbers share a result, so the mapping cannot be reversed: 1 and
// 13 both give E_ACCESSDENIED.
HRESULT ErrcToHResult(int errc) {
    switch (errc) {
        case 0:
            return 0;
        case 1:
        case 13:
            return E_ACCESSDENIED;
        case 2:
        case 6:
            return H(0x80070002);
        case 3:
            return H(0x80070490);
        case 4:
            return H(0x80072714);
        case 5:
            return H(0x8007006E);
        case 7:
            return H(0x8007007A);
        case 8:
            return H(0x8007000B);
        case 9:
            return H(0x80072719);
        case 10:
            return H(0x80070080);
        case 11:
            return H(0x800704D5);
        case 12:
            return E_OUTOFMEMORY;
        case 14:
            return H(0x8007271E);
        case 16:
        case 139:
            return H(0x800700AA);
        case 17:
            return H(0x80070050);
        case 18:
            return H(0x80070011);
        case 19:
            return H(0x80070037);
        case 20:
        case 22:
        case 33:
        case 125:
            return E_INVALIDARG;
        // These numbers give the same E_FAIL as one the table lacks, so a caller cannot tell the
        // two cases apart.
        case 21:
        case 23:
        case 114:
        case 121:
        case 122:
        case 124:
        case 127:
            return E_FAIL;
        case 24:
            return H(0x80070004);
        case 25:
        case 111:
            return E_HANDLE;
        case 27:
            return H(0x800700DF);
        case 28:
            return H(0x80070027);
        case 29:
            return H(0x80070084);
        case 30:
            return H(0x80071779);
        case 31:
            return H(0x80070476);
        case 32:
            return H(0x8007006D);
        case 34:
            return H(0x80070216);
        case 36:
            return H(0x8007046B);
        case 38:
            return H(0x8007006F);
        case 39:
            return H(0x80070021);
        case 40:
            return H(0x80070001);
        case 41:
            return H(0x80070091);
        case 42:
            return H(0x80070246);
        // The one non-zero number whose result is not negative, so a caller that tests for a
        // result below zero takes it as success. CrtErrcFromErrno never returns 80; it comes only
        // from a caller that passes it directly.
        case 80:
            return 1;
        case 100:
            return H(0x80072740);
        case 101:
            return H(0x80072741);
        case 102:
            return H(0x8007273F);
        case 103:
            return H(0x80072735);
        case 104:
            return H(0x800703F4);
        case 105:
            return H(0x800703E3);
        case 106:
            return H(0x80072745);
        case 107:
            return H(0x8007274D);
        case 108:
            return H(0x80072746);
        case 109:
            return H(0x80072737);
        case 110:
            return H(0x80072751);
        case 112:
            return H(0x80072734);
        case 113:
            return H(0x80072748);
        case 115:
            return H(0x80072738);
        case 116:
            return H(0x80072742);
        case 117:
            return H(0x80072744);
        case 118:
            return H(0x80072743);
        case 119:
            return H(0x80072747);
        case 120:
            return H(0x800700E8);
        case 123:
            return H(0x8007273A);
        case 126:
            return H(0x80072749);
        case 128:
            return H(0x80072736);
        case 129:
            return H(0x80004021);
        // CrtErrcFromErrno returns neither 130 nor 140, so these two cases also serve only direct
        // callers.
        case 130:
            return H(0x8007273D);
        case 132:
            return H(0x8002000A);  // DISP_E_OVERFLOW
        case 133:
            return H(0x800702DF);
        case 134:
            return H(0x8007001E);
        case 135:
            return H(0x8007273B);
        case 136:
            return H(0x80072739);
        case 137:
            return H(0x80070102);
        case 138:
            return H(0x8007274C);
        case 140:
            return H(0x80072733);
        default:
            return E_FAIL;
    }
}

// Being noexcept, it must let nothing out: the rethrown exception is always caught again below, by
// the last handler if by no other.
HRESULT ExceptionToHResult() noexcept {
    const std::exception_ptr current = std::current_exception();
    // Outside a handler there is nothing to rethrow.
    if (!current)
        return E_FAIL;
    // Rethrowing is the way to get at the type of an exception held by an exception_ptr. None of
    // the types named below derives from another, so their order is free, but a handler for a
    // common base such as std::runtime_error would have to stand after them.
    try {
        std::rethrow_exception(current);
    } catch (const std::system_error& e) {
        // Stream failures arrive here as well, since std::ios_base::failure derives from
        // std::system_error.
        return ErrorCodeToHResult(e.code());
    } catch (const std::bad_alloc&) {
        // Also takes std::bad_array_new_length, which derives from std::bad_alloc.
        return E_OUTOFMEMORY;
    } catch (const std::bad_cast&) {
        return H(0x8007065D);
    } catch (const std::domain_error&) {
        // Number 33 gives E_INVALIDARG, the same as std::invalid_argument below.
        return ErrcToHResult(33);
    } catch (const std::invalid_argument&) {
        return E_INVALIDARG;
    } catch (const std::length_error&) {
        return H(0x8007007A);
    } catch (const std::out_of_range&) {
        return E_BOUNDS;
    } catch (const std::overflow_error&) {
        // Number 132 gives 0x8002000A.
        return ErrcToHResult(132);
    } catch (...) {
        // Plain std::runtime_error and std::logic_error, and thrown values that are no
        // std::exception, end here.
        return E_FAIL;
    }
}
