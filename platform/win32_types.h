#pragma once

// The few Windows result codes and error numbers that the game's code logs,
// returns or compares. They keep their Windows values, because log lines,
// saved settings and callers depend on the numbers; nothing here comes from a
// Windows header.

#include <cstdint>

using HRESULT = std::int32_t;

constexpr HRESULT MakeHResult(std::uint32_t v) {
    return static_cast<HRESULT>(v);
}
constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}

// HRESULT_FROM_WIN32: 0 and negative values pass through; a Win32 error number
// keeps its low 16 bits under facility 7 with the failure bit.
constexpr HRESULT HRESULT_FROM_WIN32(std::uint32_t err) {
    return static_cast<HRESULT>(err) <= 0 ? static_cast<HRESULT>(err)
                                          : MakeHResult((err & 0xFFFFu) | 0x80070000u);
}

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002);
inline constexpr HRESULT E_POINTER = MakeHResult(0x80004003);
inline constexpr HRESULT E_ABORT = MakeHResult(0x80004004);
inline constexpr HRESULT E_FAIL = MakeHResult(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFF);
inline constexpr HRESULT E_ACCESSDENIED = MakeHResult(0x80070005);
inline constexpr HRESULT E_HANDLE = MakeHResult(0x80070006);
inline constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057);
inline constexpr HRESULT E_BOUNDS = MakeHResult(0x8000000B);

// Direct3D and D3DX failure codes.
inline constexpr HRESULT D3DERR_INVALIDCALL = MakeHResult(0x8876086C);
inline constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = MakeHResult(0x88760818);
// D3DCAPS9::PrimitiveMiscCaps: texture stages have their own constant colour.
inline constexpr std::uint32_t D3DPMISCCAPS_PERSTAGECONSTANT = 0x00008000;

// Win32 error numbers (GetLastError values).
inline constexpr std::uint32_t ERROR_SUCCESS = 0;
inline constexpr std::uint32_t ERROR_INVALID_FUNCTION = 1;
inline constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::uint32_t ERROR_PATH_NOT_FOUND = 3;
inline constexpr std::uint32_t ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr std::uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr std::uint32_t ERROR_INVALID_DATA = 13;
inline constexpr std::uint32_t ERROR_OUTOFMEMORY = 14;
inline constexpr std::uint32_t ERROR_NO_MORE_FILES = 18;
inline constexpr std::uint32_t ERROR_WRITE_PROTECT = 19;
inline constexpr std::uint32_t ERROR_NOT_READY = 21;
inline constexpr std::uint32_t ERROR_SEEK = 25;
inline constexpr std::uint32_t ERROR_WRITE_FAULT = 29;
inline constexpr std::uint32_t ERROR_READ_FAULT = 30;
inline constexpr std::uint32_t ERROR_GEN_FAILURE = 31;
inline constexpr std::uint32_t ERROR_SHARING_VIOLATION = 32;
inline constexpr std::uint32_t ERROR_LOCK_VIOLATION = 33;
inline constexpr std::uint32_t ERROR_HANDLE_EOF = 38;
inline constexpr std::uint32_t ERROR_HANDLE_DISK_FULL = 39;
inline constexpr std::uint32_t ERROR_NOT_SUPPORTED = 50;
inline constexpr std::uint32_t ERROR_FILE_EXISTS = 80;
inline constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::uint32_t ERROR_BROKEN_PIPE = 109;
inline constexpr std::uint32_t ERROR_DISK_FULL = 112;
inline constexpr std::uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr std::uint32_t ERROR_INVALID_NAME = 123;
inline constexpr std::uint32_t ERROR_MOD_NOT_FOUND = 126;
inline constexpr std::uint32_t ERROR_PROC_NOT_FOUND = 127;
inline constexpr std::uint32_t ERROR_NEGATIVE_SEEK = 131;
inline constexpr std::uint32_t ERROR_DIR_NOT_EMPTY = 145;
inline constexpr std::uint32_t ERROR_BAD_ARGUMENTS = 160;
inline constexpr std::uint32_t ERROR_BAD_PATHNAME = 161;
inline constexpr std::uint32_t ERROR_BUSY = 170;
inline constexpr std::uint32_t ERROR_ALREADY_EXISTS = 183;
inline constexpr std::uint32_t ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr std::uint32_t ERROR_MORE_DATA = 234;
inline constexpr std::uint32_t ERROR_NO_MORE_ITEMS = 259;
inline constexpr std::uint32_t ERROR_DIRECTORY = 267;
inline constexpr std::uint32_t ERROR_NO_UNICODE_TRANSLATION = 1113;
inline constexpr std::uint32_t ERROR_INVALID_FLAGS = 1004;
inline constexpr std::uint32_t ERROR_CANTOPEN = 1011;
inline constexpr std::uint32_t ERROR_CANTREAD = 1012;
inline constexpr std::uint32_t ERROR_CANTWRITE = 1013;
inline constexpr std::uint32_t ERROR_NOT_FOUND = 1168;
inline constexpr std::uint32_t ERROR_INTERNAL_ERROR = 1359;
inline constexpr std::uint32_t ERROR_TIMEOUT = 1460;
inline constexpr std::uint32_t ERROR_INVALID_INDEX = 1413;
inline constexpr std::uint32_t ERROR_DISK_TOO_FRAGMENTED = 302;
inline constexpr std::uint32_t ERROR_NOT_A_REPARSE_POINT = 4390;

// Bounds of a window timer's interval in milliseconds; shorter and longer
// requests are moved to them.
inline constexpr std::uint32_t USER_TIMER_MINIMUM = 0x0000000A;
inline constexpr std::uint32_t USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// Registry value types that the settings store keeps.
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;

// Font description numbers: the face field's size in characters (terminator
// included) and the output qualities.
inline constexpr int LF_FACESIZE = 32;
inline constexpr std::uint8_t NONANTIALIASED_QUALITY = 3;
inline constexpr std::uint8_t ANTIALIASED_QUALITY = 4;

// DirectSound result codes (facility 0x878); DS_OK is S_OK, and the codes
// shared with COM (DSERR_INVALIDPARAM, DSERR_OUTOFMEMORY, ...) keep those.
inline constexpr HRESULT DS_OK = 0;
inline constexpr HRESULT DSERR_ALLOCATED = MakeHResult(0x8878000A);
inline constexpr HRESULT DSERR_CONTROLUNAVAIL = MakeHResult(0x8878001E);
inline constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
inline constexpr HRESULT DSERR_INVALIDCALL = MakeHResult(0x88780032);
inline constexpr HRESULT DSERR_GENERIC = E_FAIL;
inline constexpr HRESULT DSERR_OUTOFMEMORY = E_OUTOFMEMORY;
inline constexpr HRESULT DSERR_BADFORMAT = MakeHResult(0x88780064);
inline constexpr HRESULT DSERR_NODRIVER = MakeHResult(0x88780078);
inline constexpr HRESULT DSERR_BUFFERLOST = MakeHResult(0x88780096);

// Sound-buffer creation flags (DSBCAPS_*).
inline constexpr std::uint32_t DSBCAPS_PRIMARYBUFFER = 0x00000001;
inline constexpr std::uint32_t DSBCAPS_STATIC = 0x00000002;
inline constexpr std::uint32_t DSBCAPS_LOCHARDWARE = 0x00000004;
inline constexpr std::uint32_t DSBCAPS_LOCSOFTWARE = 0x00000008;
inline constexpr std::uint32_t DSBCAPS_CTRL3D = 0x00000010;
inline constexpr std::uint32_t DSBCAPS_CTRLFREQUENCY = 0x00000020;
inline constexpr std::uint32_t DSBCAPS_CTRLPAN = 0x00000040;
inline constexpr std::uint32_t DSBCAPS_CTRLVOLUME = 0x00000080;
inline constexpr std::uint32_t DSBCAPS_CTRLPOSITIONNOTIFY = 0x00000100;
inline constexpr std::uint32_t DSBCAPS_STICKYFOCUS = 0x00004000;
inline constexpr std::uint32_t DSBCAPS_GLOBALFOCUS = 0x00008000;
inline constexpr std::uint32_t DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;

// Play, lock and status flags of a sound buffer.
inline constexpr std::uint32_t DSBPLAY_LOOPING = 0x00000001;
inline constexpr std::uint32_t DSBLOCK_FROMWRITECURSOR = 0x00000001;
inline constexpr std::uint32_t DSBLOCK_ENTIREBUFFER = 0x00000002;
inline constexpr std::uint32_t DSBSTATUS_PLAYING = 0x00000001;
inline constexpr std::uint32_t DSBSTATUS_BUFFERLOST = 0x00000002;
inline constexpr std::uint32_t DSBSTATUS_LOOPING = 0x00000004;

// Ranges of a sound buffer's settings: attenuation in hundredths of a
// decibel, pan (negative: right side attenuated), frequency in samples per
// second (DSBFREQUENCY_ORIGINAL: the format's own), size in bytes.
inline constexpr std::int32_t DSBVOLUME_MIN = -10000;
inline constexpr std::int32_t DSBVOLUME_MAX = 0;
inline constexpr std::int32_t DSBPAN_LEFT = -10000;
inline constexpr std::int32_t DSBPAN_CENTER = 0;
inline constexpr std::int32_t DSBPAN_RIGHT = 10000;
inline constexpr std::uint32_t DSBFREQUENCY_ORIGINAL = 0;
inline constexpr std::uint32_t DSBFREQUENCY_MIN = 100;
inline constexpr std::uint32_t DSBFREQUENCY_MAX = 200000;
inline constexpr std::uint32_t DSBSIZE_MIN = 4;
inline constexpr std::uint32_t DSBSIZE_MAX = 0x0FFFFFFF;

// The 16-byte wave format of PCM data: the tag (WAVE_FORMAT_PCM), channels,
// frames per second, bytes per second, bytes per frame and bits per sample.
inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
struct PCMWAVEFORMAT {
    std::uint16_t wFormatTag;
    std::uint16_t nChannels;
    std::uint32_t nSamplesPerSec;
    std::uint32_t nAvgBytesPerSec;
    std::uint16_t nBlockAlign;
    std::uint16_t wBitsPerSample;
};
static_assert(sizeof(PCMWAVEFORMAT) == 16);

// A rectangle in pixels: left and top inside, right and bottom just outside.
struct RECT {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

// Window messages and their parameters (the music window's).
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
inline constexpr std::uint32_t WM_TIMER = 0x0113;
inline constexpr std::uint32_t WM_USER = 0x0400;

// The calling thread's last error, as the Windows layer keeps it.
namespace platform {
std::uint32_t last_error();
void set_last_error(std::uint32_t err);

// The Win32 error number that stands for an errno value (ENOENT gives
// ERROR_FILE_NOT_FOUND, EACCES ERROR_ACCESS_DENIED, ...); unknown values give
// ERROR_GEN_FAILURE.
std::uint32_t win32_error_from_errno(int err);

// set_last_error(win32_error_from_errno(errno)); returns the Win32 number.
std::uint32_t set_last_error_from_errno();
}  // namespace platform

// DirectDraw surface capability bits that name kinds of video memory.
inline constexpr std::uint32_t DDSCAPS_TEXTURE = 0x1000;
inline constexpr std::uint32_t DDSCAPS_VIDEOMEMORY = 0x4000;
inline constexpr std::uint32_t DDSCAPS_LOCALVIDMEM = 0x10000000;
inline constexpr std::uint32_t DDSCAPS_NONLOCALVIDMEM = 0x20000000;
