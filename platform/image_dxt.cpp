/*
 * Converts between 4 x 4 blocks and 0xAARRGGBB pixels, one block at a time. The whole-picture
 * functions walk the block grid, clipping or padding at the edges, and pass each block to a
 * per-kind function, which joins a colour half with the alpha coding of its format. Colours are
 * two 565 endpoints and sixteen 2-bit indices, and the order of the endpoints selects the palette.
 * The encoder rebuilds the palette the decoder will derive and picks the nearest entry for each
 * pixel, so the palette arithmetic on both sides must stay the same. No state is kept between
 * calls.
 */
#include "platform/image_dxt.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// Signed ints, so that differences and weighted sums of channels neither wrap nor lose bits.
struct rgb {
    int r, g, b;
};

// Repeats the top bits in the low ones so that the full range is reached: 31 becomes 255, 0 stays
// 0 and a five-bit 16 becomes 128 + 4 = 132.
rgb expand565(std::uint16_t c) {
    const int r = (c >> 11) & 0x1F;
    const int g = (c >> 5) & 0x3F;
    const int b = c & 0x1F;
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

std::uint16_t pack565(int r, int g, int b) {
    // Rounded to the nearest representable value.
    const int r5 = (r * 31 + 127) / 255;
    const int g6 = (g * 63 + 127) / 255;
    const int b5 = (b * 31 + 127) / 255;
    return static_cast<std::uint16_t>((r5 << 11) | (g6 << 5) | b5);
}

std::uint32_t argb(int a, int r, int g, int b) {
    return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(r) << 16) |
           (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}

std::uint16_t rd16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void wr16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// The colour part: 8 bytes. `four_colours` forces the four-colour mode (DXT3
// and DXT5 always use it).
void decode_colours(const std::uint8_t* block, bool four_colours, std::uint32_t out[16]) {
    const std::uint16_t c0 = rd16(block);
    const std::uint16_t c1 = rd16(block + 2);
    const rgb a = expand565(c0);
    const rgb b = expand565(c1);
    std::uint32_t palette[4];
    palette[0] = argb(255, a.r, a.g, a.b);
    palette[1] = argb(255, b.r, b.g, b.b);
    // The raw 16-bit values are compared, not the colours; their order is the only sign of the
    // mode.
    if (four_colours || c0 > c1) {
        palette[2] = argb(255, (2 * a.r + b.r) / 3, (2 * a.g + b.g) / 3, (2 * a.b + b.b) / 3);
        palette[3] = argb(255, (a.r + 2 * b.r) / 3, (a.g + 2 * b.g) / 3, (a.b + 2 * b.b) / 3);
    } else {
        palette[2] = argb(255, (a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2);
        palette[3] = 0;  // transparent black
    }
    for (int i = 0; i < 16; ++i) {
        // One byte per row, leftmost pixel in the lowest bits: pixel 5 uses bits 2 and 3 of byte
        // 5.
        const int index = (block[4 + i / 4] >> ((i % 4) * 2)) & 3;
        out[i] = palette[index];
    }
}

// Squared distance over the colour channels; alpha plays no part. The largest result, 3 * 255 *
// 255 = 195075, fits an int easily.
int distance(std::uint32_t p, const rgb& c) {
    const int dr = static_cast<int>((p >> 16) & 0xFF) - c.r;
    const int dg = static_cast<int>((p >> 8) & 0xFF) - c.g;
    const int db = static_cast<int>(p & 0xFF) - c.b;
    return dr * dr + dg * dg + db * db;
}

// Chooses endpoints, orders them for the wanted mode, then matches every pixel.
// `allow_transparent` is set for DXT1 alone, as the other kinds store alpha separately and their
// colour half is decoded with four colours whatever the order.
void encode_colours(const std::uint32_t in[16], bool allow_transparent, std::uint8_t* block) {
    bool transparent[16];
    bool any_transparent = false;
    for (int i = 0; i < 16; ++i) {
        transparent[i] = allow_transparent && (in[i] >> 24) < 128;
        any_transparent |= transparent[i];
    }
    // The endpoints: the two opaque pixels farthest apart, which follows the
    // block's main direction of change whichever way its channels run.
    int first = -1;
    int second = -1;
    int widest = -1;
    for (int i = 0; i < 16; ++i) {
        if (transparent[i])
            continue;
        // Starts both endpoints at the first opaque pixel, so a block with just one opaque pixel,
        // or with all of them alike, still has valid endpoints.
        if (first < 0) {
            first = second = i;
            widest = 0;
        }
        const rgb ci = {static_cast<int>((in[i] >> 16) & 0xFF),
                        static_cast<int>((in[i] >> 8) & 0xFF), static_cast<int>(in[i] & 0xFF)};
        for (int j = i + 1; j < 16; ++j) {
            if (transparent[j])
                continue;
            const int d = distance(in[j], ci);
            if (d > widest) {
                widest = d;
                first = i;
                second = j;
            }
        }
    }
    // If no pixel is opaque these stay black: both endpoints are 0, which is three-colour mode,
    // and every index becomes 3.
    int hi[3] = {0, 0, 0};
    int lo[3] = {0, 0, 0};
    if (first >= 0) {
        for (int k = 0; k < 3; ++k) {
            hi[k] = static_cast<int>((in[first] >> (16 - 8 * k)) & 0xFF);
            lo[k] = static_cast<int>((in[second] >> (16 - 8 * k)) & 0xFF);
        }
    }
    std::uint16_t c0 = pack565(hi[0], hi[1], hi[2]);
    std::uint16_t c1 = pack565(lo[0], lo[1], lo[2]);
    // Four-colour mode needs c0 > c1, three-colour mode c0 <= c1.
    if (any_transparent) {
        if (c0 > c1)
            std::swap(c0, c1);
    } else if (c0 < c1) {
        std::swap(c0, c1);
    }
    wr16(block, c0);
    wr16(block + 2, c1);
    // The palette is built from the packed endpoints, not the source pixels, because the decoder
    // sees only the rounded values.
    const rgb a = expand565(c0);
    const rgb b = expand565(c1);
    rgb palette[4];
    int count;
    palette[0] = a;
    palette[1] = b;
    if (!any_transparent && c0 > c1) {
        palette[2] = {(2 * a.r + b.r) / 3, (2 * a.g + b.g) / 3, (2 * a.b + b.b) / 3};
        palette[3] = {(a.r + 2 * b.r) / 3, (a.g + 2 * b.g) / 3, (a.b + 2 * b.b) / 3};
        count = 4;
    } else if (!any_transparent) {
        // A DXT1 decoder reads equal endpoints as three-colour mode, where index 3 is transparent,
        // so only index 0 is used.
        count = 1;  // c0 == c1: one colour
    } else {
        palette[2] = {(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2};
        // Entry 3 is left out of the search, as it would turn an opaque pixel transparent.
        count = 3;
    }
    std::uint32_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        int best = 0;
        if (transparent[i]) {
            best = 3;
        } else {
            int best_d = distance(in[i], palette[0]);
            for (int k = 1; k < count; ++k) {
                const int d = distance(in[i], palette[k]);
                if (d < best_d) {
                    best_d = d;
                    best = k;
                }
            }
        }
        bits |= static_cast<std::uint32_t>(best) << (i * 2);
    }
    for (int k = 0; k < 4; ++k)
        block[4 + k] = static_cast<std::uint8_t>(bits >> (8 * k));
}

// Replaces only the alpha byte of `out`, so the colours must be decoded first; decode_colours
// writes whole pixels.
void decode_dxt5_alpha(const std::uint8_t* block, std::uint32_t out[16]) {
    const int a0 = block[0];
    const int a1 = block[1];
    int palette[8];
    palette[0] = a0;
    palette[1] = a1;
    // Larger first: six steps between the ends. 255 and 0 give 218 at index 2, down to 36 at index
    // 7.
    if (a0 > a1) {
        for (int k = 1; k < 7; ++k)
            palette[1 + k] = ((7 - k) * a0 + k * a1) / 7;
    } else {
        // Otherwise four steps, with 0 and 255 added as fixed entries: 0 and 100 give 20, 40, 60
        // and 80 at indices 2 to 5.
        for (int k = 1; k < 5; ++k)
            palette[1 + k] = ((5 - k) * a0 + k * a1) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
    // The 3-bit indices cross byte borders (pixel 2 uses bits 6 to 8), so all 48 bits are gathered
    // first.
    std::uint64_t bits = 0;
    for (int k = 0; k < 6; ++k)
        bits |= static_cast<std::uint64_t>(block[2 + k]) << (8 * k);
    for (int i = 0; i < 16; ++i) {
        const int index = static_cast<int>((bits >> (3 * i)) & 7);
        out[i] = (out[i] & 0x00FFFFFFu) | (static_cast<std::uint32_t>(palette[index]) << 24);
    }
}

void encode_dxt5_alpha(const std::uint32_t in[16], std::uint8_t* block) {
    int lo = 255;
    int hi = 0;
    for (int i = 0; i < 16; ++i) {
        const int a = static_cast<int>(in[i] >> 24);
        lo = std::min(lo, a);
        hi = std::max(hi, a);
    }
    // Eight-value mode: a0 > a1. Equal extremes: every index 0.
    block[0] = static_cast<std::uint8_t>(hi);
    block[1] = static_cast<std::uint8_t>(lo);
    int palette[8] = {hi, lo, 0, 0, 0, 0, 0, 0};
    for (int k = 1; k < 7; ++k)
        palette[1 + k] = ((7 - k) * hi + k * lo) / 7;
    std::uint64_t bits = 0;
    if (hi > lo) {
        for (int i = 0; i < 16; ++i) {
            const int a = static_cast<int>(in[i] >> 24);
            int best = 0;
            // Above any possible difference, so the first entry is always accepted; later ones
            // must be strictly closer.
            int best_d = 256;
            for (int k = 0; k < 8; ++k) {
                const int d = std::abs(a - palette[k]);
                if (d < best_d) {
                    best_d = d;
                    best = k;
                }
            }
            bits |= static_cast<std::uint64_t>(best) << (3 * i);
        }
    }
    for (int k = 0; k < 6; ++k)
        block[2 + k] = static_cast<std::uint8_t>(bits >> (8 * k));
}

}  // namespace

void decode_dxt_block(dxt_kind kind, const std::uint8_t* block, std::uint32_t pixels[16]) {
    switch (kind) {
        case dxt_kind::dxt1:
            decode_colours(block, false, pixels);
            return;
        case dxt_kind::dxt3:
            decode_colours(block + 8, true, pixels);
            for (int i = 0; i < 16; ++i) {
                // Two pixels per byte, the even one in the low half. Multiplying by 17 spreads
                // 0..15 over 0..255 exactly.
                const int a4 = (block[i / 2] >> ((i % 2) * 4)) & 0xF;
                pixels[i] = (pixels[i] & 0x00FFFFFFu) | (static_cast<std::uint32_t>(a4 * 17) << 24);
            }
            return;
        case dxt_kind::dxt5:
            decode_colours(block + 8, true, pixels);
            decode_dxt5_alpha(block, pixels);
            return;
    }
}

void encode_dxt_block(dxt_kind kind, const std::uint32_t pixels[16], std::uint8_t* block) {
    switch (kind) {
        case dxt_kind::dxt1:
            encode_colours(pixels, true, block);
            return;
        case dxt_kind::dxt3:
            // The loop ORs half-bytes in, so old contents would otherwise show through.
            std::memset(block, 0, 8);
            for (int i = 0; i < 16; ++i) {
                // Rounds to the nearest of 16 steps: alpha 128 is stored as 8 and decodes to 136.
                const int a4 = (static_cast<int>(pixels[i] >> 24) * 15 + 127) / 255;
                block[i / 2] = static_cast<std::uint8_t>(block[i / 2] | (a4 << ((i % 2) * 4)));
            }
            encode_colours(pixels, false, block + 8);
            return;
        case dxt_kind::dxt5:
            encode_dxt5_alpha(pixels, block);
            encode_colours(pixels, false, block + 8);
            return;
    }
}

void decode_dxt(dxt_kind kind, const std::uint8_t* blocks, std::uint32_t pitch, std::uint32_t width,
                std::uint32_t height, std::uint32_t* argb_out) {
    const std::uint32_t block_bytes = dxt_block_bytes(kind);
    for (std::uint32_t by = 0; by * 4 < height; ++by) {
        for (std::uint32_t bx = 0; bx * 4 < width; ++bx) {
            std::uint32_t px[16];
            decode_dxt_block(kind, blocks + std::size_t{by} * pitch + bx * block_bytes, px);
            // Blocks at the right and bottom edges may reach past the picture, and those pixels
            // are dropped: at width 5 the second block supplies one column.
            for (std::uint32_t y = 0; y < 4 && by * 4 + y < height; ++y) {
                for (std::uint32_t x = 0; x < 4 && bx * 4 + x < width; ++x)
                    argb_out[std::size_t{by * 4 + y} * width + bx * 4 + x] = px[y * 4 + x];
            }
        }
    }
}

void encode_dxt(dxt_kind kind, const std::uint32_t* argb_in, std::uint32_t width,
                std::uint32_t height, std::uint8_t* blocks, std::uint32_t pitch) {
    const std::uint32_t block_bytes = dxt_block_bytes(kind);
    for (std::uint32_t by = 0; by * 4 < height; ++by) {
        for (std::uint32_t bx = 0; bx * 4 < width; ++bx) {
            std::uint32_t px[16];
            for (std::uint32_t y = 0; y < 4; ++y) {
                // Clamping repeats the last row and column: at width 5 the second block reads
                // column 4 four times. The padding thus adds no new colours to pull the endpoints
                // away.
                const std::uint32_t sy = std::min(by * 4 + y, height - 1);
                for (std::uint32_t x = 0; x < 4; ++x) {
                    const std::uint32_t sx = std::min(bx * 4 + x, width - 1);
                    px[y * 4 + x] = argb_in[std::size_t{sy} * width + sx];
                }
            }
            encode_dxt_block(kind, px, blocks + std::size_t{by} * pitch + bx * block_bytes);
        }
    }
}

}  // namespace platform
