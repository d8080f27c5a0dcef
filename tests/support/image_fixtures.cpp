/*
 * Makes test pictures in memory and turns them into the bytes of PNG, JPEG, BMP, TGA and DDS
 * files. A picture is a list of 32-bit pixels, alpha in the top byte and blue in the lowest, row
 * by row from the top. PNG bytes pass through a temporary file and JPEG bytes through libjpeg's
 * memory destination. The other three formats are appended to one byte vector, low byte first, so
 * the order of the calls is the file layout.
 */
#include "support/image_fixtures.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/image_dxt.h"
#include "platform/image_scale.h"
#include "platform/png_writer.h"
#include "support/temp_dir.h"

namespace image_testing {
namespace {

void Put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

}  // namespace

// Colours are scaled so that the first column has red 0 and the last 255: width 4 gives 0, 85,
// 170, 255. A width or height of 1 divides by 1 instead of 0 and gives 0. Past 256 columns
// neighbours begin to share a red level.
platform::image Pattern(std::uint32_t width, std::uint32_t height, std::uint8_t blue,
                        std::uint8_t alpha) {
    platform::image out;
    out.width = width;
    out.height = height;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t r = (x * 255) / std::max(width - 1, 1u);
            const std::uint32_t g = (y * 255) / std::max(height - 1, 1u);
            out.argb.push_back((std::uint32_t{alpha} << 24) | (r << 16) | (g << 8) | blue);
        }
    }
    return out;
}

platform::image Solid(std::uint32_t width, std::uint32_t height, std::uint32_t argb) {
    platform::image out;
    out.width = width;
    out.height = height;
    out.argb.assign(std::size_t{width} * height, argb);
    return out;
}

Bytes PngBytes(const platform::image& pixels, bool keep_alpha) {
    testing_support::temp_dir dir;
    const auto path = dir.path() / "image.png";
    std::string why;
    // A failed write is reported but does not stop here; with no file to read the result is empty.
    EXPECT_TRUE(
        platform::write_png(path, pixels.width, pixels.height, pixels.argb, keep_alpha, &why))
        << why;
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes JpegBytes(const platform::image& pixels, bool grey) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // Must be in place before the compressor is created, since creation can already report errors.
    // The standard manager ends the process on a fatal error.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
    jpeg_mem_dest(&info, &out, &out_size);
    info.image_width = pixels.width;
    info.image_height = pixels.height;
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // Reads in_color_space to choose the stored colour space, so it has to follow the input fields
    // and come before the quality and sampling settings, which it would overwrite.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    // The defaults halve the colour resolution of RGB input in both directions; factors of 1 keep
    // a colour sample for each pixel.
    for (int c = 0; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(std::size_t{pixels.width} * 3);
    while (info.next_scanline < info.image_height) {
        for (std::uint32_t x = 0; x < pixels.width; ++x) {
            const std::uint32_t p = pixels.at(x, info.next_scanline);
            if (grey) {
                row[x] = static_cast<unsigned char>(p >> 8);  // green as the grey level
            } else {
                row[x * 3] = static_cast<unsigned char>(p >> 16);
                row[x * 3 + 1] = static_cast<unsigned char>(p >> 8);
                row[x * 3 + 2] = static_cast<unsigned char>(p);
            }
        }
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    // The buffer and its size are final only after jpeg_finish_compress. The buffer comes from
    // malloc and stays ours after the destroy call, hence the copy and the free.
    Bytes bytes(out, out + out_size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

Bytes BmpBytes(const platform::image& pixels, int bits, bool top_down) {
    const std::uint32_t header = bits == 32 ? 108 : 40;
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits take 9 bytes, and (9 + 3) & ~3
    // gives 12.
    const std::uint32_t stride = ((pixels.width * bits / 8) + 3) & ~3u;
    const std::uint32_t offset = 14 + header;
    Bytes b;
    b.push_back('B');
    b.push_back('M');
    Put32(b, offset + stride * pixels.height);
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, header);
    Put32(b, pixels.width);
    // A negative height marks rows stored from the top: 2 becomes 0xFFFFFFFE.
    Put32(b, top_down ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(pixels.height))
                      : pixels.height);
    Put16(b, 1);
    Put16(b, static_cast<std::uint32_t>(bits));
    Put32(b, bits == 32 ? 3 : 0);  // BI_BITFIELDS or BI_RGB
    Put32(b, stride * pixels.height);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, 0);
    Put32(b, 0);
    if (bits == 32) {
        Put32(b, 0x00FF0000);
        Put32(b, 0x0000FF00);
        Put32(b, 0x000000FF);
        Put32(b, 0xFF000000);
        b.resize(14 + header, 0);  // colour space fields left zero
    }
    for (std::uint32_t row = 0; row < pixels.height; ++row) {
        const std::uint32_t y = top_down ? row : pixels.height - 1 - row;
        const std::size_t start = b.size();
        for (std::uint32_t x = 0; x < pixels.width; ++x) {
            const std::uint32_t p = pixels.at(x, y);
            b.push_back(static_cast<std::uint8_t>(p));
            b.push_back(static_cast<std::uint8_t>(p >> 8));
            b.push_back(static_cast<std::uint8_t>(p >> 16));
            if (bits == 32)
                b.push_back(static_cast<std::uint8_t>(p >> 24));
        }
        b.resize(start + stride, 0);
    }
    return b;
}

Bytes TgaBytes(const platform::image& pixels, int bits, bool rle, bool top_origin) {
    Bytes b = {0, 0, static_cast<std::uint8_t>(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(b, pixels.width);
    Put16(b, pixels.height);
    b.push_back(static_cast<std::uint8_t>(bits));
    b.push_back(static_cast<std::uint8_t>((bits == 32 ? 8 : 0) | (top_origin ? 0x20 : 0)));
    const auto put_pixel = [&](std::uint32_t p) {
        b.push_back(static_cast<std::uint8_t>(p));
        b.push_back(static_cast<std::uint8_t>(p >> 8));
        b.push_back(static_cast<std::uint8_t>(p >> 16));
        if (bits == 32)
            b.push_back(static_cast<std::uint8_t>(p >> 24));
    };
    // Pixels in file order, as one flat list, so a packet below can run on from one row into the
    // next.
    std::vector<std::uint32_t> order;
    for (std::uint32_t row = 0; row < pixels.height; ++row) {
        const std::uint32_t y = top_origin ? row : pixels.height - 1 - row;
        for (std::uint32_t x = 0; x < pixels.width; ++x)
            order.push_back(pixels.at(x, y));
    }
    if (!rle) {
        for (std::uint32_t p : order)
            put_pixel(p);
        return b;
    }
    // Runs of equal pixels as run packets, the rest as raw packets.
    std::size_t i = 0;
    while (i < order.size()) {
        std::size_t run = 1;
        // A packet stores its count less one in seven bits, hence the limit of 128. 130 equal
        // pixels become packets of 128 and 2, with the header bytes 0xFF and 0x81.
        while (i + run < order.size() && run < 128 && order[i + run] == order[i])
            ++run;
        if (run > 1) {
            b.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
            put_pixel(order[i]);
            i += run;
            continue;
        }
        std::size_t raw = 1;
        // Takes pixels until the next two are equal, leaving those to a run packet; the last pixel
        // has no neighbour and joins if there is room. A B B gives a raw packet of 1 and a run of
        // 2, A B C one raw packet of 3.
        while (i + raw < order.size() && raw < 128 &&
               (i + raw + 1 >= order.size() || order[i + raw] != order[i + raw + 1]))
            ++raw;
        b.push_back(static_cast<std::uint8_t>(raw - 1));
        for (std::size_t k = 0; k < raw; ++k)
            put_pixel(order[i + k]);
        i += raw;
    }
    return b;
}

// `faces` must not be empty, and the first face alone gives the size in the header. Each face is
// written with all its levels before the next face begins.
Bytes DdsBytes(const std::vector<platform::image>& faces, DdsKind kind, std::uint32_t levels) {
    const platform::image& first = faces.front();
    const bool compressed = kind == DdsKind::dxt1 || kind == DdsKind::dxt3 || kind == DdsKind::dxt5;
    Bytes b = {'D', 'D', 'S', ' '};
    Put32(b, 124);
    Put32(b, 0x1007 | (levels > 1 ? 0x20000 : 0) | (compressed ? 0x80000 : 0x8));
    Put32(b, first.height);
    Put32(b, first.width);
    Put32(b, 0);  // pitch or linear size, not read
    Put32(b, 0);
    Put32(b, levels);
    for (int k = 0; k < 11; ++k)
        Put32(b, 0);
    Put32(b, 32);
    if (compressed) {
        Put32(b, 0x4);
        const char* code = kind == DdsKind::dxt1 ? "DXT1" : kind == DdsKind::dxt3 ? "DXT3" : "DXT5";
        for (int k = 0; k < 4; ++k)
            b.push_back(static_cast<std::uint8_t>(code[k]));
        // Bit count and four masks, unused with a code, still have to fill the 32-byte pixel
        // format.
        for (int k = 0; k < 5; ++k)
            Put32(b, 0);
    } else {
        Put32(b, kind == DdsKind::argb8 ? 0x41 : 0x40);
        Put32(b, 0);
        Put32(b, 32);
        Put32(b, 0x00FF0000);
        Put32(b, 0x0000FF00);
        Put32(b, 0x000000FF);
        Put32(b, kind == DdsKind::argb8 ? 0xFF000000 : 0);
    }
    // Any count other than six gets a plain texture header. 0xFE00 below joins the cube map bit
    // 0x200 with the six face bits 0x400 to 0x8000.
    const bool cube = faces.size() == 6;
    Put32(b, 0x1000 | (levels > 1 ? 0x400008 : 0) | (cube ? 0x8 : 0));
    Put32(b, cube ? 0xFE00 : 0);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    for (const platform::image& face : faces) {
        platform::image level = face;
        for (std::uint32_t k = 0; k < levels; ++k) {
            if (k > 0)
                level = platform::half_image(level);
            if (!compressed) {
                for (std::uint32_t p : level.argb)
                    Put32(b, kind == DdsKind::xrgb8 ? (p & 0x00FFFFFF) : p);
                continue;
            }
            const platform::dxt_kind dk = kind == DdsKind::dxt1   ? platform::dxt_kind::dxt1
                                          : kind == DdsKind::dxt3 ? platform::dxt_kind::dxt3
                                                                  : platform::dxt_kind::dxt5;
            // Blocks cover 4 x 4 pixels and partial ones count in full: a level 5 wide and 1 high
            // takes 2 blocks in 1 row.
            const std::uint32_t pitch = ((level.width + 3) / 4) * platform::dxt_block_bytes(dk);
            Bytes blocks(std::size_t{pitch} * ((level.height + 3) / 4));
            platform::encode_dxt(dk, level.argb.data(), level.width, level.height, blocks.data(),
                                 pitch);
            b.insert(b.end(), blocks.begin(), blocks.end());
        }
    }
    return b;
}

}  // namespace image_testing
