/*
 * Checks the Windows-style codes the platform layer uses: packing an error number into an HRESULT,
 * translating errno values, and a last error kept for each thread. The numbers must match the
 * Windows ones, since code compares against them.
 */
#include "platform/win32_types.h"

#include <cerrno>
#include <thread>

#include <gtest/gtest.h>

TEST(Win32Codes, HResultFromWin32KeepsLowBitsUnderFacility7) {
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_SUCCESS), S_OK);
    // Failure bit, facility 7 and the code together: 0x80000000 + 0x00070000 + 2.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), MakeHResult(0x80070002));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), MakeHResult(0x8007007A));
    EXPECT_EQ(HRESULT_FROM_WIN32(0x80004005u), E_FAIL);  // already an HRESULT
    EXPECT_TRUE(FAILED(E_INVALIDARG));
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
}

TEST(Win32Codes, ErrnoMapsToWin32Numbers) {
    EXPECT_EQ(platform::win32_error_from_errno(ENOENT), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(platform::win32_error_from_errno(EACCES), ERROR_ACCESS_DENIED);
    EXPECT_EQ(platform::win32_error_from_errno(EEXIST), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(platform::win32_error_from_errno(ENOSPC), ERROR_DISK_FULL);
    // An errno value without an entry gets the general failure code, not success.
    EXPECT_EQ(platform::win32_error_from_errno(12345), ERROR_GEN_FAILURE);
}

TEST(Win32Codes, LastErrorIsPerThread) {
    platform::set_last_error(ERROR_ACCESS_DENIED);
    // Starts at a value that is neither expected result, so the 0 must come from the new thread;
    // join finishes the write before it is read.
    std::uint32_t other = 99;
    std::thread([&] { other = platform::last_error(); }).join();
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(platform::last_error(), ERROR_ACCESS_DENIED);
    errno = ENOENT;
    EXPECT_EQ(platform::set_last_error_from_errno(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(platform::last_error(), ERROR_FILE_NOT_FOUND);
}
