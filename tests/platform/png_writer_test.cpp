// PNG files written from 32-bit pixels, read back with libpng.

#include "platform/png_writer.h"

#include <png.h>

#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

// Reads a PNG into 0xAARRGGBB words, the layout write_png takes. It returns an empty vector when
// libpng fails; the sizes are filled in as soon as the header has been read. `format` must have
// four bytes per pixel, because the loop below takes them in fours.
std::vector<std::uint32_t> ReadBack(const std::filesystem::path& path, std::uint32_t* w,
                                    std::uint32_t* h, std::uint32_t format) {
    png_image image{};
    // libpng's simplified reader refuses an image whose version field is not set.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.string().c_str()))
        return {};
    // Has to be chosen after the header is read and before the buffer is sized, since
    // PNG_IMAGE_SIZE depends on it.
    image.format = format;
    *w = image.width;
    *h = image.height;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows with the top one first, so the words come out in
    // file order.
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr))
        return {};
    std::vector<std::uint32_t> argb;
    // The bytes arrive as R, G, B, A: 40 50 60 80 becomes 0x80405060. Testing i + 3 keeps all four
    // reads inside the buffer.
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
        argb.push_back((std::uint32_t{bytes[i + 3]} << 24) | (std::uint32_t{bytes[i]} << 16) |
                       (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2]);
    }
    return argb;
}

TEST(PngWriter, RgbaPixelsReadBackUnchangedRowsFromTheTop) {
    testing_support::temp_dir dir;
    // Two rows of three pixels, all different, so swapped rows or channels would show. 0x00708090
    // is fully transparent yet must keep its colour, which rules out premultiplied alpha.
    const std::vector<std::uint32_t> pixels = {0xFF102030, 0x80405060, 0x00708090,
                                               0xFFFFFFFF, 0x12345678, 0xFF000000};
    const auto path = dir.path() / "a.png";
    ASSERT_TRUE(platform::write_png(path, 3, 2, pixels, true));
    std::uint32_t w = 0, h = 0;
    EXPECT_EQ(ReadBack(path, &w, &h, PNG_FORMAT_RGBA), pixels);
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
}

TEST(PngWriter, WithoutAlphaEveryPixelIsOpaque) {
    testing_support::temp_dir dir;
    const auto path = dir.path() / "b.png";
    // The alpha bytes 0x00 and 0x7F are ignored, so both pixels must come back with 0xFF and their
    // colours unchanged.
    ASSERT_TRUE(
        platform::write_png(path, 2, 1, std::vector<std::uint32_t>{0x00ABCDEF, 0x7F010203}, false));
    std::uint32_t w = 0, h = 0;
    EXPECT_EQ(ReadBack(path, &w, &h, PNG_FORMAT_RGBA),
              (std::vector<std::uint32_t>{0xFFABCDEF, 0xFF010203}));
}

TEST(PngWriter, MismatchedSizesAndUnwritablePathsFail) {
    testing_support::temp_dir dir;
    std::string why;
    const std::vector<std::uint32_t> three(3, 0);
    // 2 x 2 needs four pixels and only three are given.
    EXPECT_FALSE(platform::write_png(dir.path() / "c.png", 2, 2, three, false, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(platform::write_png(dir.path() / "d.png", 0, 0, {}, false));
    // Here 1 x 3 agrees with the three pixels, so the missing parent folder is the reason for the
    // failure.
    EXPECT_FALSE(
        platform::write_png(dir.path() / "no" / "such" / "e.png", 1, 3, three, false, &why));
    // The size mismatch is refused without leaving a file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "c.png"));
}

TEST(PngWriter, EncodedBytesAreTheFilesBytes) {
    testing_support::temp_dir dir;
    const std::vector<std::uint32_t> pixels = {0xFF102030, 0x80405060, 0x00708090, 0xFFFFFFFF};
    for (const bool alpha : {true, false}) {
        const auto path = dir.path() / (alpha ? "rgba.png" : "rgb.png");
        ASSERT_TRUE(platform::write_png(path, 2, 2, pixels, alpha));
        // Starts with leftover bytes, so the comparison fails if encode_png appends to the vector
        // instead of replacing its contents.
        std::vector<std::uint8_t> encoded = {1, 2, 3};
        std::string why;
        ASSERT_TRUE(platform::encode_png(2, 2, pixels, alpha, &encoded, &why)) << why;
        const std::string file = dir.read(path.filename().string());
        EXPECT_EQ(std::string(encoded.begin(), encoded.end()), file) << alpha;
    }
    std::vector<std::uint8_t> out = {1};
    std::string why;
    // 2 x 3 needs six pixels against the four given. The failure must also empty `out`, which held
    // one byte.
    EXPECT_FALSE(platform::encode_png(2, 3, pixels, true, &out, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(platform::encode_png(0, 0, {}, true, &out));
}

}  // namespace
