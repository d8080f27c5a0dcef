// Locking a mixer buffer: the two parts at the wrap, what reaches the buffer
// at unlock, and the refused requests.

#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio_mixer.h"

namespace {

using platform::audio_mixer;
using platform::sound_buffer;
using platform::sound_buffer_desc;

// A 16-bit mono 44.1 kHz buffer of `bytes` bytes.
std::unique_ptr<sound_buffer> Make(audio_mixer& mixer, std::uint32_t bytes) {
    sound_buffer_desc desc;
    desc.bytes = bytes;
    // The fields follow from each other: one channel of 16 bits is 2 bytes per frame, and 44100
    // frames of 2 bytes are 88200 bytes per second.
    desc.format = {WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16};
    std::unique_ptr<sound_buffer> b;
    // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_EQ(mixer.create_buffer(desc, &b), DS_OK);
    return b;
}

// The buffer's bytes, read through a lock of the whole buffer.
std::vector<std::uint8_t> Contents(sound_buffer& b) {
    void* p1 = nullptr;
    std::uint32_t n1 = 0;
    // With offset 0 the whole buffer is one unbroken part, so no second pointer is needed.
    EXPECT_EQ(b.lock(0, 0, &p1, &n1, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    // Copied before the unlock, while the locked part may still be read.
    std::vector<std::uint8_t> bytes(static_cast<std::uint8_t*>(p1),
                                    static_cast<std::uint8_t*>(p1) + n1);
    // A count of 0 closes the lock without writing anything back, so reading leaves the buffer as
    // it was.
    EXPECT_EQ(b.unlock(p1, 0, nullptr, 0), DS_OK);
    return bytes;
}

TEST(SoundBufferLock, RangeOverTheEndComesBackInTwoParts) {
    audio_mixer mixer;
    auto b = Make(mixer, 32);
    void* p1 = nullptr;
    void* p2 = nullptr;
    std::uint32_t n1 = 0;
    std::uint32_t n2 = 0;
    // 24 + 16 is 40, which is 8 past the end of the 32 bytes: the first part covers bytes 24 to 31
    // and the second covers 0 to 7.
    ASSERT_EQ(b->lock(24, 16, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 8u);
    EXPECT_EQ(n2, 8u);
    ASSERT_NE(p2, nullptr);
    std::memset(p1, 0xAA, n1);
    std::memset(p2, 0xBB, n2);
    ASSERT_EQ(b->unlock(p1, n1, p2, n2), DS_OK);
    const std::vector<std::uint8_t> bytes = Contents(*b);
    for (std::size_t i = 0; i < 32; ++i) {
        // Bytes 8 to 23 were never locked and still hold the zeros a new 16-bit buffer starts
        // with.
        const std::uint8_t expected = i < 8 ? 0xBB : (i >= 24 ? 0xAA : 0);
        EXPECT_EQ(bytes[i], expected) << i;
    }
}

TEST(SoundBufferLock, RangeInsideTheBufferHasNoSecondPart) {
    audio_mixer mixer;
    auto b = Make(mixer, 32);
    void* p1 = nullptr;
    // This pointer and the 99 below are deliberate junk, to show that lock clears the outputs of a
    // second part it does not use.
    void* p2 = reinterpret_cast<void*>(1);
    std::uint32_t n1 = 0;
    std::uint32_t n2 = 99;
    ASSERT_EQ(b->lock(8, 16, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 16u);
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(n2, 0u);
    ASSERT_EQ(b->unlock(p1, n1, nullptr, 0), DS_OK);
}

TEST(SoundBufferLock, WithoutASecondPartTheLockStopsAtTheEnd) {
    audio_mixer mixer;
    auto b = Make(mixer, 32);
    void* p1 = nullptr;
    std::uint32_t n1 = 0;
    // With nowhere to report a second part, the 8 bytes that would wrap are dropped and the call
    // still succeeds.
    ASSERT_EQ(b->lock(24, 16, &p1, &n1, nullptr, nullptr, 0), DS_OK);
    EXPECT_EQ(n1, 8u);
    std::memset(p1, 0xCC, n1);
    ASSERT_EQ(b->unlock(p1, n1, nullptr, 0), DS_OK);
    const std::vector<std::uint8_t> bytes = Contents(*b);
    // Byte 0 would have been the first to be written if the range had wrapped.
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[31], 0xCC);
}

TEST(SoundBufferLock, EntireBufferFromAnOffsetWrapsRound) {
    audio_mixer mixer;
    auto b = Make(mixer, 32);
    void* p1 = nullptr;
    void* p2 = nullptr;
    std::uint32_t n1 = 0;
    std::uint32_t n2 = 0;
    // The flag replaces the size argument, so 0 is accepted here. From offset 10 there are 22
    // bytes to the end and 10 more from the start.
    ASSERT_EQ(b->lock(10, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    EXPECT_EQ(n1, 22u);
    EXPECT_EQ(n2, 10u);
    ASSERT_EQ(b->unlock(p1, n1, p2, n2), DS_OK);
}

TEST(SoundBufferLock, FromWriteCursorStartsAtTheWriteCursor) {
    audio_mixer mixer;
    auto b = Make(mixer, 88200);  // one second
    ASSERT_EQ(b->play(DSBPLAY_LOOPING), DS_OK);
    std::vector<std::int16_t> out(2 * 100);
    // The buffer runs at the output rate, so 100 mixed frames move the play cursor by 100 frames
    // of 2 bytes, to byte 200.
    mixer.mix(out.data(), 100);
    std::uint32_t write = 0;
    ASSERT_EQ(b->get_current_position(nullptr, &write), DS_OK);
    void* p1 = nullptr;
    std::uint32_t n1 = 0;
    // The flag replaces the offset, so the 0 passed here is ignored and the lock starts at the
    // write cursor.
    ASSERT_EQ(b->lock(0, 2, &p1, &n1, nullptr, nullptr, DSBLOCK_FROMWRITECURSOR), DS_OK);
    const std::int16_t marker = 4321;
    std::memcpy(p1, &marker, 2);
    ASSERT_EQ(b->unlock(p1, 2, nullptr, 0), DS_OK);
    const std::vector<std::uint8_t> bytes = Contents(*b);
    std::int16_t at = 0;
    std::memcpy(&at, bytes.data() + write, 2);
    // The write cursor leads by 441 frames, 10 ms at 44100 Hz: 200 + 882 is byte 1082.
    EXPECT_EQ(write, 200u + 441 * 2);
    EXPECT_EQ(at, marker);
}

TEST(SoundBufferLock, OnlyTheCountsGivenToUnlockAreWritten) {
    audio_mixer mixer;
    auto b = Make(mixer, 16);
    void* p1 = nullptr;
    void* p2 = nullptr;
    std::uint32_t n1 = 0;
    std::uint32_t n2 = 0;
    ASSERT_EQ(b->lock(12, 8, &p1, &n1, &p2, &n2, 0), DS_OK);
    std::memset(p1, 0x11, n1);
    std::memset(p2, 0x22, n2);
    // Both parts are 4 bytes long and were filled completely, but only 2 and 1 bytes are handed
    // back. Bytes 14, 15 and 1 to 3 therefore stay zero, so writes to the locked memory reach the
    // buffer through unlock only.
    ASSERT_EQ(b->unlock(p1, 2, p2, 1), DS_OK);
    const std::vector<std::uint8_t> bytes = Contents(*b);
    const std::uint8_t expected[16] = {0x22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x11, 0, 0};
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(bytes[i], expected[i]) << i;
    }
}

TEST(SoundBufferLock, LockedPartsHoldTheCurrentBytes) {
    audio_mixer mixer;
    auto b = Make(mixer, 8);
    void* p1 = nullptr;
    std::uint32_t n1 = 0;
    ASSERT_EQ(b->lock(0, 8, &p1, &n1, nullptr, nullptr, 0), DS_OK);
    // Fills the bytes with 1 to 8, so each value is its offset plus one.
    std::iota(static_cast<std::uint8_t*>(p1), static_cast<std::uint8_t*>(p1) + 8, 1);
    ASSERT_EQ(b->unlock(p1, 8, nullptr, 0), DS_OK);
    // Offset 6 leaves two bytes before the end, and they must read 7 and 8. A lock that handed out
    // blank memory would fail here.
    ASSERT_EQ(b->lock(6, 4, &p1, &n1, nullptr, nullptr, 0), DS_OK);
    EXPECT_EQ(static_cast<std::uint8_t*>(p1)[0], 7);
    EXPECT_EQ(static_cast<std::uint8_t*>(p1)[1], 8);
    ASSERT_EQ(b->unlock(p1, 0, nullptr, 0), DS_OK);
}

TEST(SoundBufferLock, RefusedRequestsLeaveNothingLocked) {
    audio_mixer mixer;
    auto b = Make(mixer, 32);
    // Junk in the pointer and in `n1` shows that a refused lock clears both.
    void* p1 = reinterpret_cast<void*>(1);
    void* p2 = nullptr;
    std::uint32_t n1 = 7;
    std::uint32_t n2 = 0;
    // An offset equal to the size is already outside; the last valid one is 31.
    EXPECT_EQ(b->lock(32, 4, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(p1, nullptr);
    EXPECT_EQ(n1, 0u);
    EXPECT_EQ(b->lock(0, 0, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    // One byte more than the buffer holds is refused, not shortened.
    EXPECT_EQ(b->lock(0, 33, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    // The pointer and count of the first part are both required, while those of the second may be
    // null, as other tests here do.
    EXPECT_EQ(b->lock(0, 4, nullptr, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->lock(0, 4, &p1, nullptr, &p2, &n2, 0), DSERR_INVALIDPARAM);
}

TEST(SoundBufferLock, UnlockRefusesPartsThatAreNotAnOpenLock) {
    audio_mixer mixer;
    auto b = Make(mixer, 32);
    void* p1 = nullptr;
    void* p2 = nullptr;
    std::uint32_t n1 = 0;
    std::uint32_t n2 = 0;
    // 28 + 8 goes past 32, giving two parts of 4 bytes, so that each can be misreported in turn.
    ASSERT_EQ(b->lock(28, 8, &p1, &n1, &p2, &n2, 0), DS_OK);
    std::uint8_t elsewhere[8] = {};
    EXPECT_EQ(b->unlock(elsewhere, 4, nullptr, 0), DSERR_INVALIDPARAM);
    // Counts may be smaller than what was locked, but not larger. None of these refusals closes
    // the lock, which is why the correct unlock below still succeeds.
    EXPECT_EQ(b->unlock(p1, n1 + 1, p2, n2), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->unlock(p1, n1, p2, n2 + 1), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->unlock(p1, n1, elsewhere, n2), DSERR_INVALIDPARAM);
    ASSERT_EQ(b->unlock(p1, n1, p2, n2), DS_OK);
    // The lock is closed by now, so the same pointers no longer match anything.
    EXPECT_EQ(b->unlock(p1, n1, p2, n2), DSERR_INVALIDPARAM);
}

TEST(SoundBufferLock, TwoLocksMayBeOpenAtOnce) {
    audio_mixer mixer;
    auto b = Make(mixer, 16);
    void* a = nullptr;
    void* c = nullptr;
    std::uint32_t na = 0;
    std::uint32_t nc = 0;
    ASSERT_EQ(b->lock(0, 4, &a, &na, nullptr, nullptr, 0), DS_OK);
    ASSERT_EQ(b->lock(8, 4, &c, &nc, nullptr, nullptr, 0), DS_OK);
    std::memset(a, 1, na);
    std::memset(c, 2, nc);
    // Closed in the opposite order of their neighbours' opening is not required: here the later
    // lock goes first, and each unlock must find its own range from the pointer.
    ASSERT_EQ(b->unlock(c, nc, nullptr, 0), DS_OK);
    ASSERT_EQ(b->unlock(a, na, nullptr, 0), DS_OK);
    const std::vector<std::uint8_t> bytes = Contents(*b);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[8], 2);
    EXPECT_EQ(bytes[4], 0);
}

// A streaming writer refills behind the play cursor while another thread
// mixes: every mixed sample is one the writer put there, never a torn one.
TEST(SoundBufferLock, RefillingWhileAnotherThreadMixesStaysConsistent) {
    audio_mixer mixer;
    auto b = Make(mixer, 4096);
    // Looping keeps the buffer in the mix for the whole test: 400 blocks of 256 frames run through
    // its 2048 samples 50 times.
    ASSERT_EQ(b->play(DSBPLAY_LOOPING), DS_OK);
    std::thread mixing([&] {
        std::vector<std::int16_t> out(2 * 256);
        for (int i = 0; i < 400; ++i) {
            mixer.mix(out.data(), 256);
            for (std::size_t k = 0; k < out.size(); ++k) {
                // A sample is either still zero or has both bytes set to 7, 0x0707 or 1799. A
                // half-written one would be 0x0007 or 0x0700 and fail. Rate and volume are
                // unchanged, so mixing does not alter the values.
                ASSERT_TRUE(out[k] == 0 || out[k] == 0x0101 * 7) << out[k];
            }
        }
    });
    for (int i = 0; i < 400; ++i) {
        void* p1 = nullptr;
        void* p2 = nullptr;
        std::uint32_t n1 = 0;
        std::uint32_t n2 = 0;
        // From offset 0 the whole buffer is a single part, so filling `p1` alone covers all of it.
        ASSERT_EQ(b->lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
        std::memset(p1, 7, n1);
        ASSERT_EQ(b->unlock(p1, n1, p2, n2), DS_OK);
    }
    // The thread uses the mixer by reference, so it has to finish before the locals are destroyed.
    mixing.join();
}

}  // namespace
