/*
 * Turns rows of 0xAARRGGBB pixels into BMP, DDS and JPEG files. BMP and DDS are built whole in a
 * byte vector and handed to write_file, while JPEG goes row by row through libjpeg into an open
 * file, with errors arriving by longjmp. The arguments go through check before a file is opened,
 * so a refused size leaves an existing file as it was.
 */
#include "platform/image_writers.h"

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

#include <jpeglib.h>

namespace platform {
namespace {

// Returns false in every case, so callers can return its result directly.
bool write_failed(std::string* error, const std::string& why) {
    if (error)
        *error = why;
    return false;
}

bool check(std::uint32_t width, std::uint32_t height, std::span<const std::uint32_t> argb,
           std::string* error) {
    if (width == 0 || height == 0 || width > 65535 || height > 65535)
        return write_failed(error, "image size out of range");
    if (argb.size() != std::size_t{width} * height)
        return write_failed(error, "pixel count does not match the size");
    return true;
}

// Low byte first whatever the byte order of the machine; bits above the low 16 are dropped.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

bool write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                std::string* error) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (out) {
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            // Buffered data may fail to reach the file only at this point, so the stream is tested
            // again after closing.
            out.close();
            if (out)
                return true;
        }
    }
    std::error_code ec;
    // The error code overload does not throw, and a failed removal does not replace the write
    // error.
    std::filesystem::remove(path, ec);
    return write_failed(error, "cannot write " + path.string());
}

// libjpeg reports errors through a jump back to the writer.
struct jpeg_error {
    // Must stay the first member: jpeg_error_exit casts libjpeg's pointer to it back to the whole
    // struct.
    jpeg_error_mgr manager;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg does not expect this handler to return. The message is formatted before the jump, into
// the struct that write_jpeg still holds.
void jpeg_error_exit(j_common_ptr info) {
    auto* e = reinterpret_cast<jpeg_error*>(info->err);
    (*info->err->format_message)(info, e->message);
    std::longjmp(e->back, 1);
}

}  // namespace

bool encode_bmp(std::uint32_t width, std::uint32_t height, std::span<const std::uint32_t> argb,
                bool file_header, std::vector<std::uint8_t>* out, std::string* error) {
    if (!check(width, height, argb, error))
        return false;
    // Rows are padded to a multiple of 4 bytes: width 5 gives (15 + 3) & ~3 = 16, one byte of
    // padding.
    const std::uint32_t stride = (width * 3 + 3) & ~3u;
    const std::uint32_t pixel_bytes = stride * height;
    const std::uint32_t offset = (file_header ? 14u : 0u) + 40u;
    out->clear();
    out->reserve(offset + pixel_bytes);
    if (file_header) {
        out->push_back('B');
        out->push_back('M');
        put32(*out, offset + pixel_bytes);
        put32(*out, 0);
        put32(*out, offset);
    }
    put32(*out, 40);
    put32(*out, width);
    put32(*out, height);  // positive: bottom-up rows
    put16(*out, 1);
    put16(*out, 24);
    put32(*out, 0);  // BI_RGB
    put32(*out, pixel_bytes);
    put32(*out, 2835);  // 72 DPI
    put32(*out, 2835);
    put32(*out, 0);
    put32(*out, 0);
    // Last source row first, as the file is bottom-up. Testing before the decrement lets the
    // unsigned counter end after row 0.
    for (std::uint32_t row = height; row-- > 0;) {
        const std::uint32_t* line = argb.data() + std::size_t{row} * width;
        for (std::uint32_t x = 0; x < width; ++x) {
            out->push_back(static_cast<std::uint8_t>(line[x]));
            out->push_back(static_cast<std::uint8_t>(line[x] >> 8));
            out->push_back(static_cast<std::uint8_t>(line[x] >> 16));
        }
        for (std::uint32_t pad = width * 3; pad < stride; ++pad)
            out->push_back(0);
    }
    return true;
}

bool write_bmp(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
               std::span<const std::uint32_t> argb, bool file_header, std::string* error) {
    std::vector<std::uint8_t> out;
    if (!encode_bmp(width, height, argb, file_header, &out, error))
        return false;
    return write_file(path, out, error);
}

bool write_dds(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
               std::span<const std::uint32_t> argb, std::string* error) {
    if (!check(width, height, argb, error))
        return false;
    std::vector<std::uint8_t> out;
    // 4 bytes of magic and the 124-byte header, then 4 bytes per pixel.
    out.reserve(128 + argb.size() * 4);
    put32(out, 0x20534444u);  // "DDS "
    put32(out, 124);
    // CAPS | HEIGHT | WIDTH | PITCH | PIXELFORMAT
    put32(out, 0x1u | 0x2u | 0x4u | 0x8u | 0x1000u);
    put32(out, height);
    put32(out, width);
    put32(out, width * 4);
    put32(out, 0);  // depth
    put32(out, 0);  // mip levels
    for (int i = 0; i < 11; ++i)
        put32(out, 0);
    put32(out, 32);     // pixel format size
    put32(out, 0x40u);  // RGB
    put32(out, 0);
    put32(out, 32);
    // These masks match the pixel words, so the loop at the end writes them unchanged, top byte
    // included.
    put32(out, 0x00FF0000u);
    put32(out, 0x0000FF00u);
    put32(out, 0x000000FFu);
    put32(out, 0);        // no alpha: X8R8G8B8
    put32(out, 0x1000u);  // TEXTURE
    for (int i = 0; i < 4; ++i)
        put32(out, 0);
    for (std::uint32_t p : argb)
        put32(out, p);
    return write_file(path, out, error);
}

bool write_jpeg(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                std::span<const std::uint32_t> argb, int quality, std::string* error) {
    if (!check(width, height, argb, error))
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return write_failed(error, "cannot write " + path.string());
    // Built before setjmp: a longjmp that skips the destructor of an object made after it would be
    // undefined.
    std::vector<JSAMPLE> row(std::size_t{width} * 3);
    // Zeroed so that jpeg_destroy_compress finds no memory manager to free if creation itself
    // fails.
    jpeg_compress_struct info{};
    jpeg_error err{};
    info.err = jpeg_std_error(&err.manager);
    err.manager.error_exit = jpeg_error_exit;
    // Set up before the first libjpeg call that can raise an error. Control comes back here with a
    // nonzero value from jpeg_error_exit.
    if (setjmp(err.back) != 0) {
        jpeg_destroy_compress(&info);
        std::fclose(file);
        std::error_code ec;
        std::filesystem::remove(path, ec);
        return write_failed(error, err.message);
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Depends on in_color_space, so that is set first; the quality comes after, as the defaults
    // set it too.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality < 1 ? 1 : (quality > 100 ? 100 : quality), TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which drives the loop.
    while (info.next_scanline < info.image_height) {
        const std::uint32_t* line = argb.data() + std::size_t{info.next_scanline} * width;
        for (std::uint32_t x = 0; x < width; ++x) {
            row[3 * x] = static_cast<JSAMPLE>(line[x] >> 16);
            row[3 * x + 1] = static_cast<JSAMPLE>(line[x] >> 8);
            row[3 * x + 2] = static_cast<JSAMPLE>(line[x]);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // fclose flushes the last buffered bytes and can fail even after libjpeg has finished.
    const bool closed = std::fclose(file) == 0;
    if (!closed) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        return write_failed(error, "cannot write " + path.string());
    }
    return true;
}

}  // namespace platform
