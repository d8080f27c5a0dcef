// Image files: each reader against files of our own writers, and damaged
// bytes that must give a reason, never a crash.

#include "platform/image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/image_scale.h"
#include "support/image_fixtures.h"

namespace {

using image_testing::Bytes;
using image_testing::DdsKind;
using platform::image;
using platform::image_file_kind;
using platform::image_pixel_kind;

// Largest difference of any channel between two pictures of one size.
int MaxChannelError(const image& a, const image& b) {
    // Each byte is masked out before subtracting, so no channel borrows from its neighbour. The
    // loop runs over a's pixels and indexes b with the same i, so a caller must first make sure
    // that the sizes agree, as the round-trip test does with ASSERT.
    int worst = 0;
    for (std::size_t i = 0; i < a.argb.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            const int d = std::abs(static_cast<int>((a.argb[i] >> shift) & 0xFF) -
                                   static_cast<int>((b.argb[i] >> shift) & 0xFF));
            worst = std::max(worst, d);
        }
    }
    return worst;
}

struct FileCase {
    const char* name;
    std::function<Bytes(const image&)> write;
    image_file_kind kind;
    image_pixel_kind pixels;
    // Also picks the source's alpha: 0x80 where the file can store it, 0xFF where it cannot, since
    // the decoded picture is then opaque and alpha is compared like the other channels.
    bool keeps_alpha;
    int tolerance;  // per channel
    // Block-compressed files hold at most two colours per 4x4 block exactly.
    bool two_tone = false;
};

// Left part black, right part red, over blue: two colours in any block.
image TwoTone(std::uint32_t width, std::uint32_t height, std::uint8_t alpha) {
    image out;
    out.width = width;
    out.height = height;
    // Pixels are pushed row by row. At width 7 the split is at 7 / 2 = 3: columns 0 to 2 have no
    // red and 3 to 6 have full red, all with blue 0x40.
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x)
            out.argb.push_back((std::uint32_t{alpha} << 24) | (x >= width / 2 ? 0xFF0000u : 0u) |
                               0x40u);
    }
    return out;
}

// GoogleTest finds this operator when it prints the parameter; without it a failure would show the
// struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const FileCase& c) {
    return out << c.name;
}

// INSTANTIATE_TEST_SUITE_P puts Kinds/ in front of this suite's name, so the plain TEST(ImageFile,
// ...) cases below are a separate suite and do not use this fixture.
class ImageFile : public testing::TestWithParam<FileCase> {};

TEST_P(ImageFile, DecodesWhatTheWriterWrote) {
    const FileCase& c = GetParam();
    // Size 7 x 5 leaves partial 4x4 blocks at the right and bottom, and 24-bit BMP rows of 21
    // bytes that need padding to 24. The block-compressed kinds get the two-tone picture, which
    // they can hold almost exactly.
    const image source = c.two_tone
                             ? TwoTone(7, 5, c.keeps_alpha ? 0x80 : 0xFF)
                             : image_testing::Pattern(7, 5, 0x40, c.keeps_alpha ? 0x80 : 0xFF);
    const Bytes bytes = c.write(source);

    platform::image_info info;
    std::string why;
    ASSERT_TRUE(platform::read_image_info(bytes, &info, &why)) << why;
    EXPECT_EQ(info.kind, c.kind);
    EXPECT_EQ(info.width, 7u);
    EXPECT_EQ(info.height, 5u);
    EXPECT_EQ(info.pixels, c.pixels);
    EXPECT_FALSE(info.cube);

    image decoded;
    ASSERT_TRUE(platform::decode_image(bytes, &decoded, &why)) << why;
    ASSERT_EQ(decoded.width, 7u);
    ASSERT_EQ(decoded.height, 5u);
    EXPECT_LE(MaxChannelError(decoded, source), c.tolerance);
    // The top-left and bottom-right corners stay where they were.
    EXPECT_LE(std::abs(static_cast<int>((decoded.at(6, 4) >> 16) & 0xFF) - 255), c.tolerance);
    EXPECT_LE(static_cast<int>((decoded.at(0, 0) >> 16) & 0xFF), c.tolerance);
}

TEST_P(ImageFile, CutShortFilesGiveAReason) {
    const FileCase& c = GetParam();
    const Bytes bytes = c.write(image_testing::Pattern(7, 5));
    // Every length short of the whole file: a reason or a picture, never a
    // crash (sanitizers watch the reads).
    for (std::size_t keep = 0; keep < bytes.size(); keep += 1 + keep / 8) {
        // The step grows with the length: 0 to 8 one by one, then 10, 12, 14, 16, 19 and so on, so
        // headers are cut densely while long files take few rounds.
        const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
        image decoded;
        std::string why;
        // Success is allowed, since a cut may take only bytes that the reader does not need; a
        // failure must set why.
        if (!platform::decode_image(cut, &decoded, &why)) {
            EXPECT_FALSE(why.empty()) << c.name << " cut to " << keep;
        }
    }
}

// The fields follow FileCase's order, and two_tone is given only for the DXT rows. The pixel kind
// is what the file is reported to hold, not what the decoder hands out: PNG without alpha and JPEG
// give xrgb8, 24-bit BMP and TGA give rgb8, yet they all decode to 32-bit argb.
const FileCase kFiles[] = {
    {"png_rgba", [](const image& p) { return image_testing::PngBytes(p, true); },
     image_file_kind::png, image_pixel_kind::argb8, true, 0},
    {"png_rgb", [](const image& p) { return image_testing::PngBytes(p, false); },
     image_file_kind::png, image_pixel_kind::xrgb8, false, 0},
    {"jpeg", [](const image& p) { return image_testing::JpegBytes(p); }, image_file_kind::jpeg,
     image_pixel_kind::xrgb8, false, 12},
    {"bmp24", [](const image& p) { return image_testing::BmpBytes(p, 24); }, image_file_kind::bmp,
     image_pixel_kind::rgb8, false, 0},
    {"bmp32_top_down", [](const image& p) { return image_testing::BmpBytes(p, 32, true); },
     image_file_kind::bmp, image_pixel_kind::argb8, true, 0},
    {"tga24", [](const image& p) { return image_testing::TgaBytes(p, 24); }, image_file_kind::tga,
     image_pixel_kind::rgb8, false, 0},
    {"tga32_rle_top", [](const image& p) { return image_testing::TgaBytes(p, 32, true, true); },
     image_file_kind::tga, image_pixel_kind::argb8, true, 0},
    {"dds_argb", [](const image& p) { return image_testing::DdsBytes({p}, DdsKind::argb8); },
     image_file_kind::dds, image_pixel_kind::argb8, true, 0},
    {"dds_xrgb", [](const image& p) { return image_testing::DdsBytes({p}, DdsKind::xrgb8); },
     image_file_kind::dds, image_pixel_kind::xrgb8, false, 0},
    {"dds_dxt1", [](const image& p) { return image_testing::DdsBytes({p}, DdsKind::dxt1); },
     image_file_kind::dds, image_pixel_kind::dxt1, false, 4, true},
    {"dds_dxt5", [](const image& p) { return image_testing::DdsBytes({p}, DdsKind::dxt5); },
     image_file_kind::dds, image_pixel_kind::dxt5, true, 4, true},
};

INSTANTIATE_TEST_SUITE_P(Kinds, ImageFile, testing::ValuesIn(kFiles),
                         [](const testing::TestParamInfo<FileCase>& info) {
                             // Becomes part of the test's name, so it must be unique and hold only
                             // letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST(ImageFile, GreyJpegReadsAsLuminance) {
    const Bytes bytes = image_testing::JpegBytes(image_testing::Solid(8, 8, 0xFF208040), true);
    platform::image_info info;
    ASSERT_TRUE(platform::read_image_info(bytes, &info, nullptr));
    EXPECT_EQ(info.pixels, image_pixel_kind::l8);
    image decoded;
    ASSERT_TRUE(platform::decode_image(bytes, &decoded, nullptr));
    const std::uint32_t p = decoded.at(3, 3);
    // The expected 0x80 is the green byte of the source colour 0x208040, with 2 allowed for JPEG
    // loss. A grey JPEG has no alpha, so the decoder must fill in 0xFF.
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 0x80, 2);
    EXPECT_EQ(p >> 24, 0xFFu);
}

TEST(ImageFile, DdsCubeHasSixFacesInOrder) {
    std::vector<image> faces;
    // Red is 0, 40, 80 and so on up to 200, different for each face, so two faces in the wrong
    // order show up.
    for (std::uint32_t f = 0; f < 6; ++f)
        faces.push_back(image_testing::Solid(8, 8, 0xFF000000u | (f * 40) << 16));
    // Two mip levels per face make the reader step over the small level to reach the next face;
    // taking the top levels as adjacent would read the wrong pixels.
    const Bytes bytes = image_testing::DdsBytes(faces, DdsKind::argb8, 2);
    platform::image_info info;
    ASSERT_TRUE(platform::read_image_info(bytes, &info, nullptr));
    EXPECT_TRUE(info.cube);
    EXPECT_EQ(info.mip_levels, 2u);
    std::array<image, 6> decoded;
    std::string why;
    ASSERT_TRUE(platform::decode_cube_image(bytes, &decoded, &why)) << why;
    for (std::uint32_t f = 0; f < 6; ++f)
        EXPECT_EQ(decoded[f].at(4, 4), faces[f].at(0, 0)) << "face " << f;
    // A plain texture is not a cube.
    EXPECT_FALSE(platform::decode_cube_image(image_testing::DdsBytes({faces[0]}, DdsKind::argb8),
                                             &decoded, &why));
    EXPECT_EQ(why, "not a cube map");
}

TEST(ImageFile, DdsCompressedLevelsAreHandedOutAsStored) {
    const image top = image_testing::Pattern(8, 8);
    const Bytes bytes = image_testing::DdsBytes({top}, DdsKind::dxt1, 3);
    std::span<const std::uint8_t> blocks;
    ASSERT_TRUE(platform::dds_compressed_level(bytes, 0, 0, &blocks, nullptr));
    EXPECT_EQ(blocks.size(), 4u * 8u);
    ASSERT_TRUE(platform::dds_compressed_level(bytes, 0, 2, &blocks, nullptr));
    EXPECT_EQ(blocks.size(), 8u);  // 2x2 still takes a whole block
    // The span points into bytes and is no copy, so bytes must outlive it. The last level has to
    // end exactly where the file does.
    EXPECT_EQ(blocks.data() + blocks.size(), bytes.data() + bytes.size());
    std::string why;
    EXPECT_FALSE(platform::dds_compressed_level(bytes, 0, 3, &blocks, &why));
    EXPECT_FALSE(platform::dds_compressed_level(image_testing::DdsBytes({top}, DdsKind::argb8), 0,
                                                0, &blocks, &why));
}

// Header fields that claim more than the file holds.
TEST(ImageFile, LyingHeadersAreRefused) {
    struct Lie {
        const char* what;
        Bytes bytes;
        std::size_t at;
        std::uint32_t value;
        std::string reason;
    };
    const image p = image_testing::Pattern(4, 4);
    // Overwrites four bytes in little-endian order, as these formats store their numbers. The
    // parameter b is a copy, so the fixture's bytes can be passed straight in and patches can be
    // nested, as the huge TGA below does with patch16.
    const auto patch32 = [](Bytes b, std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
        return b;
    };
    const auto patch16 = [](Bytes b, std::size_t at, std::uint32_t v) {
        b[at] = static_cast<std::uint8_t>(v);
        b[at + 1] = static_cast<std::uint8_t>(v >> 8);
        return b;
    };
    // The offsets are fixed header fields: BMP 10 is the pixel data offset, 14 the header size and
    // 18 the width; TGA 12 and 14 are width and height; DDS 12, 16 and 28 are height, width and
    // mip count. A 4x4 picture has at most three levels, of sizes 4, 2 and 1, so 9 is refused. A
    // TGA height of 1 leaves room for 4 pixels while the run covers more.
    const std::vector<std::pair<std::string, Bytes>> lies = {
        {"BMP: pixel data cut short", patch32(image_testing::BmpBytes(p, 24), 18, 4000)},  // width
        {"BMP: size out of range", patch32(image_testing::BmpBytes(p, 24), 18, 0)},
        {"BMP: pixel data cut short", patch32(image_testing::BmpBytes(p, 24), 10, 0xFFFFFF00u)},
        {"BMP: unknown header size", patch32(image_testing::BmpBytes(p, 24), 14, 0x7FFFFFFF)},
        {"TGA: pixel data cut short", patch16(image_testing::TgaBytes(p, 24), 12, 9000)},
        {"TGA: run passes the end of the image",
         patch16(image_testing::TgaBytes(image_testing::Solid(4, 4, 0xFF0000FF), 24, true), 14, 1)},
        {"TGA: run-length data cut short",  // a huge picture from a few run bytes
         patch16(patch16(image_testing::TgaBytes(image_testing::Solid(4, 4, 0xFF0000FF), 24, true),
                         12, 9000),
                 14, 9000)},
        {"DDS: pixel data cut short",
         patch32(image_testing::DdsBytes({p}, DdsKind::dxt5), 16, 4096)},  // width
        {"DDS: more mip levels than the size allows",
         patch32(image_testing::DdsBytes({p}, DdsKind::dxt5), 28, 9)},
        {"DDS: size out of range", patch32(image_testing::DdsBytes({p}, DdsKind::argb8), 12, 0)},
    };
    for (const auto& [reason, bytes] : lies) {
        image decoded;
        std::string why;
        EXPECT_FALSE(platform::decode_image(bytes, &decoded, &why)) << reason;
        // The exact text shows which check refused the file; a refusal for another reason would
        // hide that the intended check did not work.
        EXPECT_EQ(why, reason);
    }
}

// Found by fuzzing: a few dozen bytes claiming the largest size made the PNG
// and JPEG readers allocate a gigabyte before reading any pixel.
TEST(ImageFile, TinyFilesClaimingHugePicturesAreRefusedBeforeAllocating) {
    const auto patch_be16 = [](Bytes b, std::size_t at, std::uint32_t v) {
        b[at] = static_cast<std::uint8_t>(v >> 8);
        b[at + 1] = static_cast<std::uint8_t>(v);
        return b;
    };
    // PNG: a whole file (header, a few bytes of image data, end; CRCs right)
    // claiming 16384 x 16384.
    const Bytes png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
                       0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x40, 0x00,
                       0x08, 0x06, 0x00, 0x00, 0x00, 0xA9, 0xC8, 0x10, 0x84, 0x00, 0x00, 0x00,
                       0x0B, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x60, 0x00, 0x02, 0x00,
                       0x00, 0x05, 0x00, 0x01, 0x7A, 0x5E, 0xAB, 0x3F, 0x00, 0x00, 0x00, 0x00,
                       0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // JPEG: a small picture's file whose frame header claims 16384 x 16384.
    Bytes jpeg = image_testing::JpegBytes(image_testing::Pattern(8, 8));
    std::size_t sof = 0;
    // Looks for the marker FF C0 that opens a baseline frame header. After it come two length
    // bytes and one for precision, so the height lies at sof + 5 and the width at sof + 7, both
    // high byte first.
    while (sof + 1 < jpeg.size() && !(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC0))
        ++sof;
    // Also fails when the marker was not found, because sof then stands on the last byte.
    // Otherwise the four patched bytes, sof + 5 to sof + 8, are inside the file.
    ASSERT_LT(sof + 9, jpeg.size());
    jpeg = patch_be16(patch_be16(jpeg, sof + 5, 16384), sof + 7, 16384);
    const std::pair<Bytes, std::string> cases[] = {{png, "PNG: image data cut short"},
                                                   {jpeg, "JPEG: image data cut short"}};
    for (const auto& [bytes, reason] : cases) {
        image decoded;
        std::string why;
        EXPECT_FALSE(platform::decode_image(bytes, &decoded, &why)) << reason;
        EXPECT_EQ(why, reason);
        EXPECT_TRUE(decoded.argb.empty());
        platform::image_info info;
        // Reading only the header must fail as well, so a caller is not handed the huge size to
        // allocate from.
        EXPECT_FALSE(platform::read_image_info(bytes, &info, &why)) << reason;
    }
}

TEST(ImageFile, DamagedPngAndJpegGiveTheirLibrarysReason) {
    Bytes png = image_testing::PngBytes(image_testing::Pattern(16, 16), true);
    png[png.size() / 2] ^= 0xFF;  // inside the image data: its CRC fails
    image decoded;
    std::string why;
    EXPECT_FALSE(platform::decode_image(png, &decoded, &why));
    // Searching with rfind from position 0 tests for a prefix. The words after it come from the
    // library and may differ between its releases, so they are not compared.
    EXPECT_EQ(why.rfind("PNG: ", 0), 0u) << why;

    const Bytes garbage = {0xFF, 0xD8, 0xFF, 0x00, 0x01, 0x02};
    EXPECT_FALSE(platform::decode_image(garbage, &decoded, &why));
    EXPECT_EQ(why.rfind("JPEG: ", 0), 0u) << why;
}

// An arithmetic-coded header that claims 16384 x 16384 pixels in a few bytes
// (found by fuzzing: it made the library ask for gigabytes).
TEST(ImageFile, AHugeArithmeticCodedJpegIsRefusedBeforeItsPixels) {
    Bytes jpeg = {0xFF, 0xD8, 0xFF, 0x00, 0x01, 0xFF, 0xC9, 0x00, 0x11, 0x08, 0x40, 0x00,
                  0x40, 0x00, 0x03, 0x01, 0x11, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x00};
    jpeg.insert(jpeg.end(),
                {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x00, 0x3F, 0x00});
    jpeg.insert(jpeg.end(), 64, 0xFF);
    image decoded;
    std::string why;
    EXPECT_FALSE(platform::decode_image(jpeg, &decoded, &why));
    // A reason of its own: this file is refused for its claimed size, where the baseline file in
    // the huge-picture test above is refused for too little data.
    EXPECT_EQ(why, "JPEG: arithmetic-coded image too large");
    EXPECT_TRUE(decoded.argb.empty());
}

TEST(ImageFile, UnknownBytesAreNotAnImage) {
    const Bytes text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l',
                        'd', '!', '!', '!', '!', '!', '!', '!', '!', '!'};
    std::string why;
    EXPECT_FALSE(platform::read_image_info(text, nullptr, &why));
    EXPECT_EQ(why, "not a known image format");
    EXPECT_FALSE(platform::read_image_info({}, nullptr, &why));
    EXPECT_EQ(why, "no image data");
}

TEST(ImageFile, PixelBlocksRoundTripWithTheirSourceKind) {
    const image p = image_testing::Pattern(3, 2, 0x11, 0x7F);
    // The kind is a label that travels with the block: the pixels stay full 32-bit argb, so
    // colours and the alpha 0x7F survive although the label says l8.
    const Bytes block = platform::encode_pixel_block(p, image_pixel_kind::l8);
    platform::image_info info;
    ASSERT_TRUE(platform::read_image_info(block, &info, nullptr));
    EXPECT_EQ(info.kind, image_file_kind::pixels);
    EXPECT_EQ(info.pixels, image_pixel_kind::l8);
    image decoded;
    ASSERT_TRUE(platform::decode_image(block, &decoded, nullptr));
    EXPECT_EQ(decoded.argb, p.argb);
    Bytes short_block = block;
    short_block.pop_back();
    std::string why;
    EXPECT_FALSE(platform::decode_image(short_block, &decoded, &why));
    EXPECT_EQ(why, "pixel block: size does not match the pixels");
}

TEST(ImageScale, BoxHalvingAveragesEachSquare) {
    image p;
    p.width = 2;
    p.height = 2;
    p.argb = {0xFF000000u, 0xFF0000FFu, 0xFF0000FFu, 0xFF000000u};
    const image half = platform::half_image(p);
    ASSERT_EQ(half.width, 1u);
    // Blue averages to (0 + 255 + 255 + 0) / 4 = 127.5, which must round up to 0x80.
    EXPECT_EQ(half.argb[0], 0xFF000080u);
    // A 1-pixel edge stays 1.
    const image line = platform::half_image(image_testing::Solid(1, 4, 0xFF123456u));
    // Plain integer halving would give width 1 / 2 = 0 and an empty picture.
    EXPECT_EQ(line.width, 1u);
    EXPECT_EQ(line.height, 2u);
    EXPECT_EQ(line.argb[1], 0xFF123456u);
}

TEST(ImageScale, PointAndLinearKeepTheCorners) {
    const image p = image_testing::Pattern(4, 4);
    const image point = platform::scale_image(p, 8, 8, platform::scale_filter::point);
    EXPECT_EQ(point.at(0, 0), p.at(0, 0));
    EXPECT_EQ(point.at(7, 7), p.at(3, 3));
    // Scaling 4 to 8 doubles each pixel: target 1 maps to source 1 / 2 = 0, and target 7 to 7 / 2
    // = 3.
    EXPECT_EQ(point.at(1, 1), p.at(0, 0));
    const image linear = platform::scale_image(p, 8, 8, platform::scale_filter::linear);
    // The outer targets lie beyond the centres of the edge pixels, where there is no second pixel
    // to blend with, so they must equal the corners.
    EXPECT_EQ(linear.at(0, 0), p.at(0, 0));
    EXPECT_EQ(linear.at(7, 7), p.at(3, 3));
    // Between two source pixel centres the value lies between theirs.
    const int a = static_cast<int>((p.at(0, 0) >> 16) & 0xFF);
    const int b = static_cast<int>((p.at(1, 0) >> 16) & 0xFF);
    const int mid = static_cast<int>((linear.at(1, 0) >> 16) & 0xFF);
    // Strict on both sides, so this needs red in the pattern to rise by at least 2 from the first
    // pixel to the second.
    EXPECT_GT(mid, a);
    EXPECT_LT(mid, b);
}

}  // namespace
