/*
 * Checks slot thumbnails from the bytes of the file up to the texture. A thumbnail is a BMP with a
 * 132-byte record between its headers and its pixels, which says what slot it belongs to and holds
 * a flag and a text. The first tests build and damage such files in memory, the next write and
 * retarget them in the save folder, and the last save and load them as textures on the fixture's
 * device. A test that changes bytes of a record must call Reseal afterwards, unless a wrong
 * checksum is what it wants.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "device/texture/d3d_texture.h"
#include "device/texture_fixture.h"
#include "menu/save/save_format.h"
#include "menu/save/save_thumbnail.h"
#include "menu/save/thumbnail_record.h"
#include "platform/image.h"
#include "save_fixture.h"
#include "support/documents_folder.h"
#include "support/log_capture.h"

namespace {

using save_testing::Bytes;
using save_testing::MakeBmp;
using save_testing::PutU32At;
using save_testing::U32At;

Bytes WithRecord(const Bytes& bmp, std::uint32_t slot, std::uint32_t flags,
                 std::u16string_view text) {
    // The inserted result is dereferenced unchecked, so `bmp` must be an image that takes a
    // record: longer than its 54-byte head and with its pixel offset inside the file.
    const auto record = MakeThumbnailRecord(slot, flags, text);
    return *InsertThumbnailRecord(bmp, record);
}

// Sets the record's CRC again after a test changed its bytes.
void Reseal(Bytes& file, std::size_t at = 54) {
    // The checksum covers the record's first 128 bytes and fills the last four, at 0x80, so it is
    // not part of its own sum. The default position is right for images with a 54-byte head.
    PutU32At(file, at + 0x80,
             Crc32Of128(std::span<const std::uint8_t, 128>(file.data() + at, 128)));
}

TEST(ThumbnailRecordFormat, InsertedAtThePixelOffsetOfA54ByteHead) {
    const Bytes bmp = MakeBmp(8, 4);
    // 14 bytes of file header and 40 of info header, with no palette between them and the pixels.
    ASSERT_EQ(U32At(bmp, 10), 54u);
    const Bytes file = WithRecord(bmp, 12, 1, u"Hello");
    ASSERT_EQ(file.size(), bmp.size() + 132);
    // After the tag come 32-bit fields: length at 4, version at 8, slot at 12 and flags at 16. The
    // text starts at 0x14 and has the 108 bytes up to the checksum at 0x80, which is 54 UTF-16
    // units.
    EXPECT_EQ(std::memcmp(file.data() + 54, "PXSS", 4), 0);
    EXPECT_EQ(U32At(file, 54 + 4), 132u);
    EXPECT_EQ(U32At(file, 54 + 8), 3u);
    EXPECT_EQ(U32At(file, 54 + 12), 12u);
    EXPECT_EQ(U32At(file, 54 + 16), 1u);
    // 54 + 132: the pixels move back by the length of the record, so a program that knows nothing
    // of it still finds them through this field.
    EXPECT_EQ(U32At(file, 10), 186u);
    EXPECT_EQ(U32At(file, 2), file.size()) << "the file-size field counts the record";

    ThumbnailFile found;
    ASSERT_EQ(ReadThumbnailFile(file, 12u, 1252, &found), ThumbnailProblem::kNone);
    EXPECT_EQ(found.bmp, bmp) << "the image reads back unchanged";
    EXPECT_EQ(found.record_offset, 54u);
    // A file written while the size field left the record out reads the same.
    Bytes older = file;
    PutU32At(older, 2, static_cast<std::uint32_t>(bmp.size()));
    ThumbnailFile old_found;
    ASSERT_EQ(ReadThumbnailFile(older, 12u, 1252, &old_found), ThumbnailProblem::kNone);
    EXPECT_EQ(old_found.bmp, bmp);
    EXPECT_EQ(found.record, (ThumbnailRecord{3, 12, 1, u"Hello"}));
}

TEST(ThumbnailRecordFormat, TextIsCutTo52AndReadTo54Units) {
    // Of the 60 units the writer keeps 52, which leaves the last two of the field's 54 free.
    const Bytes file = WithRecord(MakeBmp(4, 4), 0, 0, std::u16string(60, u'x'));
    ThumbnailFile found;
    ASSERT_EQ(ReadThumbnailFile(file, 0u, 1252, &found), ThumbnailProblem::kNone);
    EXPECT_EQ(found.record.text, std::u16string(52, u'x'));

    Bytes full = file;
    // Fills the whole field in little-endian order. The last byte written is the one before the
    // checksum, so no NUL ends the text.
    for (std::size_t i = 0; i < 54; ++i) {
        full[54 + 0x14 + 2 * i] = 'y';
        full[54 + 0x14 + 2 * i + 1] = 0;
    }
    Reseal(full);
    ASSERT_EQ(ReadThumbnailFile(full, 0u, 1252, &found), ThumbnailProblem::kNone);
    EXPECT_EQ(found.record.text, std::u16string(54, u'y')) << "no NUL: the field's end";
}

TEST(ThumbnailRecordFormat, DamagedRecordsAreAbsent) {
    // Every case damages its own copy of this file, which reads without a problem for slot 5.
    const Bytes good = WithRecord(MakeBmp(8, 4), 5, 0, u"t");
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        ThumbnailProblem problem;
    };
    // The bad CRC row changes a byte of the text and does not reseal. Rows that change the record
    // and reseal have a valid checksum, so it is the version, tag or length itself that is
    // refused. The huge values test the arithmetic: 14 + 0xFFFFFFFF in 32 bits would wrap to 13
    // and look like a place inside the file.
    const Case cases[] = {
        {"bad CRC", [](Bytes& b) { b[54 + 0x20] ^= 1; }, ThumbnailProblem::kBadCrc},
        {"version 4",
         [](Bytes& b) {
             PutU32At(b, 54 + 8, 4);
             Reseal(b);
         },
         ThumbnailProblem::kBadVersion},
        {"magic",
         [](Bytes& b) {
             b[54] = 'Q';
             Reseal(b);
         },
         ThumbnailProblem::kBadMagic},
        {"length 128",
         [](Bytes& b) {
             // The length must be exactly 132. Another value is reported like a wrong tag.
             PutU32At(b, 54 + 4, 128);
             Reseal(b);
         },
         ThumbnailProblem::kBadMagic},
        {"54 bytes", [](Bytes& b) { b.resize(54); }, ThumbnailProblem::kTooShort},
        {"pixel offset past the end", [](Bytes& b) { PutU32At(b, 10, 0xFFFFFFF0u); },
         ThumbnailProblem::kBadPlace},
        {"pixel offset not after the record", [](Bytes& b) { PutU32At(b, 10, 54); },
         ThumbnailProblem::kBadPlace},
        {"huge biSize", [](Bytes& b) { PutU32At(b, 14, 0xFFFFFFFFu); },
         ThumbnailProblem::kBadPlace},
        {"palette of 2^8 entries",
         [](Bytes& b) {
             // Sets the bit count to 8. A palette of 256 entries of 4 bytes would then follow the
             // headers and the record would be expected at 54 + 1024 = 1078, which is behind the
             // pixel offset of 186.
             b[28] = 8;
             b[29] = 0;
         },
         ThumbnailProblem::kBadPlace},
        {"record cut by the end", [](Bytes& b) { b.resize(54 + 100); },
         ThumbnailProblem::kBadPlace},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        c.damage(b);
        // A null result pointer is allowed when just the verdict is wanted.
        EXPECT_EQ(ReadThumbnailFile(b, 5u, 1252, nullptr), c.problem) << c.what;
    }
    // The record is intact but names slot 5. Only a caller that expects a certain slot gets this
    // problem; with no slot given the same file is good.
    EXPECT_EQ(ReadThumbnailFile(good, 6u, 1252, nullptr), ThumbnailProblem::kWrongSlot);
    EXPECT_EQ(ReadThumbnailFile(good, std::nullopt, 1252, nullptr), ThumbnailProblem::kNone);
}

TEST(ThumbnailRecordFormat, VersionTwoTextIsConverted) {
    struct Case {
        std::string narrow;
        std::u16string wide;
    };
    // Version 2 keeps its text as single bytes in the code page passed to the reader; in 1252 the
    // byte E9 is "é". Up to 53 characters are converted, and a longer text gives an empty one and
    // not a cut one. The text alone is affected: the record still counts as good.
    const Case cases[] = {
        {"Caf\xE9", u"Caf\u00e9"},
        {std::string(53, 'a'), std::u16string(53, u'a')},
        {std::string(54, 'a'), u""},   // needs 54 characters: empty
        {std::string(108, 'b'), u""},  // no NUL at all
    };
    for (const Case& c : cases) {
        // Made with an empty text, so that zeros follow the bytes copied in below and end the
        // shorter texts.
        Bytes file = WithRecord(MakeBmp(4, 4), 2, 1, u"");
        // The writer makes version 3, so the number is patched before the old kind of text goes
        // in.
        PutU32At(file, 54 + 8, 2);
        std::memcpy(file.data() + 54 + 0x14, c.narrow.data(), c.narrow.size());
        Reseal(file);
        ThumbnailFile found;
        ASSERT_EQ(ReadThumbnailFile(file, 2u, 1252, &found), ThumbnailProblem::kNone) << c.narrow;
        EXPECT_EQ(found.record.text, c.wide) << c.narrow;
        EXPECT_EQ(found.record.version, 2u);
        EXPECT_EQ(found.record.flags, 1u);
    }
}

TEST(ThumbnailText, RubyTagsAndLineBreaksAreRemoved) {
    struct Case {
        std::u16string in;
        std::u16string out;
    };
    // Of a group "{base/reading}" the part before the "/" stays, and tags in square brackets go
    // with all they hold. The first row loses "/a", both tags and the line break, which leaves
    // "ABC".
    const Case cases[] = {
        {u"{A/a}[color=red]B[]\r\nC", u"ABC"},
        {u"plain", u"plain"},
        {u"x{base}y", u"xy"},    // no "/": the group gives nothing
        {u"x{base/read", u"x"},  // unclosed after a "/": the rest goes
        {u"x{base", u"xbase"},   // unclosed without one: the text stays
        {u"a[tag b", u"a"},      // unclosed tag: the rest goes
        {u"\n{\u6f22/\u304b\u3093}\u5b57\r", u"\u6f22\u5b57"},
        {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CleanThumbnailText(c.in), c.out);
}

TEST(ThumbnailWriting, PixelOffsetOutsideTheImageIsRefused) {
    const Bytes bmp = MakeBmp(4, 4);
    Bytes low = bmp;
    // One byte short of the end of the headers: a record placed there would overwrite the head's
    // last byte or split it.
    PutU32At(low, 10, 53);
    Bytes high = bmp;
    // One byte behind the end of the file. An offset equal to the size, as in at_end, is still
    // accepted.
    PutU32At(high, 10, static_cast<std::uint32_t>(bmp.size() + 1));
    Bytes at_end = bmp;
    PutU32At(at_end, 10, static_cast<std::uint32_t>(bmp.size()));
    EXPECT_FALSE(InsertThumbnailRecord(low, MakeThumbnailRecord(0, 0, u"")));
    EXPECT_FALSE(InsertThumbnailRecord(high, MakeThumbnailRecord(0, 0, u"")));
    EXPECT_TRUE(InsertThumbnailRecord(at_end, MakeThumbnailRecord(0, 0, u"")));
    // The offset of 54 equals the size here too, but a file that is nothing but its head is
    // refused.
    EXPECT_FALSE(InsertThumbnailRecord(Bytes(bmp.begin(), bmp.begin() + 54),
                                       MakeThumbnailRecord(0, 0, u"")));
}

class ThumbnailFileTest : public save_testing::SaveFolderTest {};

TEST_F(ThumbnailFileTest, FailedWriteDeletesTheOldThumbnail) {
    const Bytes bmp = MakeBmp(4, 4);
    const std::u16string path = SlotThumbnailPath(7);
    ASSERT_TRUE(WriteThumbnailFile(path, 7, u"ok", bmp.data(), bmp.size(), false));
    ASSERT_TRUE(Has("save008.bmp"));
    Bytes bad = bmp;
    // Far behind the end of a 4 by 4 image, so no record can be inserted and the write fails.
    PutU32At(bad, 10, 4000);
    EXPECT_FALSE(WriteThumbnailFile(path, 7, u"ok", bad.data(), bad.size(), false));
    // The old picture must not stay, since it would be shown for a save it does not belong to.
    EXPECT_FALSE(Has("save008.bmp"));
    // Written once more so that the next failure, an image of 54 bytes, has a file to delete.
    ASSERT_TRUE(WriteThumbnailFile(path, 7, nullptr, bmp.data(), bmp.size(), true));
    EXPECT_FALSE(WriteThumbnailFile(path, 7, nullptr, bmp.data(), 54, false));
    EXPECT_FALSE(Has("save008.bmp"));
    EXPECT_FALSE(WriteThumbnailFile(u"", 7, nullptr, bmp.data(), bmp.size(), false));
}

TEST_F(ThumbnailFileTest, RetargetMovesAGoodRecordAndDropsOthers) {
    const std::u16string path = SlotThumbnailPath(1);
    Write("save002.bmp", WithRecord(MakeBmp(4, 4), 1, 1, u"mine"));
    // The arguments are the new slot, 9, and the slot the record must name now, 1. Only the record
    // changes, and the file keeps its name.
    ASSERT_TRUE(RetargetThumbnail(path, 9, 1));
    ThumbnailFile found;
    ASSERT_EQ(ReadThumbnailFile(Read("save002.bmp"), 9u, 1252, &found), ThumbnailProblem::kNone);
    EXPECT_EQ(found.record.text, u"mine");

    // A foreign thumbnail is deleted and the call still succeeds, because a slot without a picture
    // is a valid result.
    EXPECT_TRUE(RetargetThumbnail(path, 3, 1)) << "a record of slot 9 is not slot 1's";
    EXPECT_FALSE(Has("save002.bmp"));
    EXPECT_TRUE(RetargetThumbnail(path, 3, 1)) << "no file: nothing to do";
    // Too short to hold a record at all. This is reported as a failure, unlike a record that
    // merely names another slot.
    Write("save002.bmp", Bytes(54, 'B'));
    EXPECT_FALSE(RetargetThumbnail(path, 3, 1)) << "54 bytes";
    EXPECT_FALSE(RetargetThumbnail(u"", 3, 1));
}

class ThumbnailTextureTest : public device_testing::TextureTest {
protected:
    // Writes the bytes as they are, without the thumbnail writer, so a test can also place files
    // that the writer would refuse to make.
    void WriteThumb(std::int32_t slot, const Bytes& file) {
        const std::filesystem::path folder = documents_.save_folder();
        std::filesystem::create_directories(folder);
        char name[32];
        std::snprintf(name, sizeof name, "save%03d.bmp", slot + 1);
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()),
                  static_cast<std::streamsize>(file.size()));
        // Closed before anything reads the file, so that all bytes have been written out.
        out.close();
        // The file was made without the platform layer, whose cached paths may not know it yet.
        platform::invalidate_path_cache();
    }

    testing_support::documents_folder documents_;
};

TEST_F(ThumbnailTextureTest, SavedThumbnailLoadsBackWithItsFlagAndText) {
    const Bytes bmp = MakeBmp(16, 8, 0x40);
    D3DTexture* source = nullptr;
    ASSERT_EQ(D3D_CreateTextureFromMemory(bmp.data(), static_cast<std::uint32_t>(bmp.size()),
                                          &source, D3DFMT_X8R8G8B8),
              D3D_OK);
    // The text is cleaned on its way to the file: the reading, the tag and the line break go, and
    // the load below gives back the base character and "x".
    EXPECT_EQ(SaveThumbnail(3, source, true, u"{\u6f22/\u304b\u3093}[c]x\r\n"), 0);
    source->Release();

    D3DTexture* texture = nullptr;
    bool flag = false;
    std::u16string text;
    ASSERT_EQ(LoadThumbnail(3, 0, &texture, &flag, &text), 0);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(flag);
    EXPECT_EQ(text, u"\u6f22x");
    EXPECT_EQ(texture->used_width, 16u);
    EXPECT_EQ(texture->used_height, 8u);
    EXPECT_EQ(D3D_TextureMipLevels, 1) << "the mip-level setting is restored";
    texture->Release();

    // `texture` still holds the pointer released above. A load that finds nothing has to set it to
    // null, or the caller would go on using a dead texture.
    EXPECT_EQ(LoadThumbnail(4, 0, &texture, &flag, &text), 1) << "slot 4 has no thumbnail";
    EXPECT_EQ(texture, nullptr);
}

TEST_F(ThumbnailTextureTest, SavedPixelsAreTheTexturesPixels) {
    // The small odd size brings row padding into play: at 24 bits a pixel, for example, 6 pixels
    // take 18 bytes and each row is filled up to 20.
    const Bytes bmp = MakeBmp(6, 3, 0x11);
    D3DTexture* source = nullptr;
    ASSERT_EQ(D3D_CreateTextureFromMemory(bmp.data(), static_cast<std::uint32_t>(bmp.size()),
                                          &source, D3DFMT_X8R8G8B8),
              D3D_OK);
    ASSERT_EQ(SaveThumbnail(0, source, false, nullptr), 0);
    source->Release();
    const std::filesystem::path file = documents_.save_folder() / "save001.bmp";
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being read as a function
    // declaration.
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ThumbnailFile found;
    ASSERT_EQ(ReadThumbnailFile(bytes, 0u, 1252, &found), ThumbnailProblem::kNone);
    // Equal bytes mean that pixels, row order, padding and headers all survive the way through the
    // texture.
    EXPECT_EQ(found.bmp, bmp);

    // The written file read by its header fields alone: the size field, and
    // the pixel offset plus the padded rows, both give the file's length.
    ASSERT_GE(bytes.size(), 54u);
    const std::uint32_t width = U32At(bytes, 18);
    const std::uint32_t height = U32At(bytes, 22);
    const std::uint32_t bits = bytes[28] | bytes[29] << 8;
    // Rounds a row up to whole groups of 32 bits and gives its length in bytes; 144 bits become 5
    // groups, which is 20 bytes.
    const std::uint32_t stride = (width * bits + 31) / 32 * 4;
    EXPECT_EQ(width, 6u);
    EXPECT_EQ(U32At(bytes, 2), bytes.size());
    // The pixel offset already counts the record, so nothing has to be added for it.
    EXPECT_EQ(U32At(bytes, 10) + stride * height, bytes.size());
    // The image-size field counts the pixel rows alone, without the record.
    EXPECT_EQ(U32At(bytes, 34), stride * height);
}

TEST_F(ThumbnailTextureTest, NoTextureDeletesTheThumbnail) {
    WriteThumb(2, WithRecord(MakeBmp(4, 4), 2, 0, u""));
    // Without a texture the result is 2, and the old file is removed, so the load below finds
    // none.
    EXPECT_EQ(SaveThumbnail(2, nullptr, false, nullptr), 2);
    D3DTexture* texture = nullptr;
    bool flag = true;
    // Starts with a text, so that the test sees a failed load clear it.
    std::u16string text = u"old";
    EXPECT_EQ(LoadThumbnail(2, 0, &texture, &flag, &text), 1);
    EXPECT_EQ(text, u"");
}

TEST_F(ThumbnailTextureTest, BadRecordsLoadAsAbsent) {
    Bytes crc = WithRecord(MakeBmp(4, 4), 1, 0, u"text");
    // Not resealed, so the checksum no longer fits. The next file has a valid checksum but an
    // unknown version, and the third is intact but belongs to slot 2.
    crc[54 + 0x20] ^= 0x55;
    Bytes version = WithRecord(MakeBmp(4, 4), 1, 0, u"text");
    PutU32At(version, 54 + 8, 4);
    Reseal(version);
    const Bytes foreign = WithRecord(MakeBmp(4, 4), 2, 0, u"text");
    for (const Bytes& file : {crc, version, foreign}) {
        WriteThumb(1, file);
        // A new capture for each file, so a message from the round before cannot satisfy the
        // check.
        testing_support::log_capture log;
        D3DTexture* texture = nullptr;
        bool flag = false;
        std::u16string text = u"old";
        EXPECT_EQ(LoadThumbnail(1, 0, &texture, &flag, &text), 1);
        EXPECT_EQ(texture, nullptr);
        EXPECT_EQ(text, u"");
        // Only the start of the message is compared, since the reason behind it differs between
        // the three files.
        EXPECT_TRUE(log.has("saveload:LoadThumbnail: error. Slot 1: ")) << log.text();
    }
}

TEST_F(ThumbnailTextureTest, TallImagesAreUsedAtScreenProportion) {
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t used_height;
    };
    // The height used is at most 9/16 of the width. 1280 allows 720, so 1080 is cut; 64 allows 36,
    // so 48 is cut and 20 stays; 640 by 360 fits exactly.
    const Case cases[] = {{1280, 1080, 720}, {640, 360, 360}, {64, 20, 20}, {64, 48, 36}};
    for (const Case& c : cases) {
        WriteThumb(6, WithRecord(MakeBmp(c.width, c.height), 6, 0, u""));
        D3DTexture* texture = nullptr;
        bool flag = false;
        std::u16string text;
        ASSERT_EQ(LoadThumbnail(6, 0, &texture, &flag, &text), 0) << c.width << "x" << c.height;
        // The width is used in full, whatever happens to the height.
        EXPECT_EQ(texture->used_width, c.width);
        EXPECT_EQ(texture->used_height, c.used_height) << c.width << "x" << c.height;
        texture->Release();
    }
}

TEST_F(ThumbnailTextureTest, SixteenBitBackBufferTakesX1R5G5B5First) {
    WriteThumb(8, WithRecord(MakeBmp(8, 8), 8, 0, u""));
    // The application object is shared with other tests, so its format is kept here and put back
    // at the end.
    const D3DFORMAT saved = g_D3DApplication->present_parameters.BackBufferFormat;
    for (const D3DFORMAT back_buffer : {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8}) {
        g_D3DApplication->present_parameters.BackBufferFormat = back_buffer;
        D3DTexture* texture = nullptr;
        bool flag = false;
        std::u16string text;
        ASSERT_EQ(LoadThumbnail(8, 0, &texture, &flag, &text), 0);
        // With a 16-bit back buffer the texture gets the 16-bit format X1R5G5B5, and not the back
        // buffer's own R5G6B5. With a 32-bit one that format must not be chosen.
        if (back_buffer == D3DFMT_R5G6B5)
            EXPECT_EQ(texture->format, D3DFMT_X1R5G5B5);
        else
            EXPECT_NE(texture->format, D3DFMT_X1R5G5B5);
        texture->Release();
    }
    g_D3DApplication->present_parameters.BackBufferFormat = saved;
}

}  // namespace
