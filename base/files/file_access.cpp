/*
 * Finds files, loads them whole into LocalAlloc blocks and converts text between narrow and wide
 * forms. The localized loaders resolve the path first and hand it to ReadWholeFile, which tests
 * where the file lies and then reads it through _CFile or from the packed archives. The owning and
 * pair forms wrap the resulting block. No state is kept here between calls, so each load looks its
 * file up again.
 */
#include "base/files/file_access.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "base/files/backslash_path.h"
#include "base/files/localized_path.h"
#include "base/files/pak_archive.h"
#include "base/files/pak_tree.h"
#include "base/files/path_exists.h"
#include "base/log.h"
#include "base/store/cfile.h"
#include "base/trans_code.h"
#include "base/trans_code_writer.h"
#include "platform/local_memory.h"
#include "platform/path.h"

namespace {

struct LocalFreeDeleter {
    void operator()(void* block) const { LocalFree(block); }
};

}  // namespace

FileFindDataA ToNarrowFindData(const FileFindData& find) {
    FileFindDataA narrow;
    narrow.name = WideToMultiByteString(find.name, TRANS_CODE::GetThreadAnsiCodePage());
    narrow.size = find.size;
    narrow.last_write_time = find.last_write_time;
    return narrow;
}

bool FileExists(const char16_t* path, FileFindData* find, int* in_archive) {
    LocalizedPathStatus status;
    status.find = find;
    status.in_archive = in_archive;
    const std::u16string resolved = ResolveLocalizedPath(path, &status);
    // The resolver got the caller's result pointers through status, so a hit it reports needs no
    // second test.
    if (status.has_placeholder && status.found)
        return true;
    // For a null path resolved is still a string with a non-null c_str(), so the argument itself
    // has to be tested.
    if (!path)
        return false;
    return TestPathExists(resolved.c_str(), find, in_archive, true);
}

bool FileExistsA(const char* path, FileFindDataA* find) {
    const std::unique_ptr<char16_t[]> wide = TransCode<char>(path);
    if (!wide)
        return false;
    FileFindData found;
    if (!FileExists(wide.get(), find ? &found : nullptr, nullptr))
        return false;
    if (find)
        *find = ToNarrowFindData(found);
    return true;
}

void* ReadWholeFile(const char16_t* path, std::uint32_t* size, std::uint32_t maximum) {
    FileFindData find;
    int in_archive = 0;
    if (!TestPathExists(path, &find, &in_archive, true)) {
        LogPrintfW(u"%s \"%s\"", u"File not found.", ShownPath(path));
        return nullptr;
    }
    // The cap is applied before the 4 GiB test: a 5 GiB file with a maximum of 100 yields its
    // first 100 bytes, while with a maximum of 0 it is refused.
    std::uint64_t wanted = find.size;
    if (maximum > 0 && wanted > maximum)
        wanted = maximum;
    // Sizes are 32-bit from here on: a file of 4 GiB or more cannot be read
    // whole, rather than being read cut to its low 32 bits.
    if (wanted > 0xFFFFFFFFu)
        return nullptr;
    const auto bytes = static_cast<std::uint32_t>(wanted);
    // bytes is widened before the addition, because in 32 bits 0xFFFFFFFE + 4 would wrap to 2. The
    // deleter frees the block on the early returns below.
    std::unique_ptr<void, LocalFreeDeleter> block(LocalAlloc(LMEM_FIXED, std::size_t{bytes} + 4));
    if (!block)
        return nullptr;
    auto* data = static_cast<std::uint8_t*>(block.get());
    // LMEM_FIXED memory is not zeroed, so the tail is cleared here and the read fills the rest.
    std::memset(data + bytes, 0, 4);

    std::uint32_t done = 0;
    bool ok = false;
    if (in_archive == 0) {
        _CFile file;
        // Opens the name the lookup found, which may differ in case from the path asked for.
        if (file.open(find.name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN)) {
            // One read may deliver less than asked; a file that ends early
            // (it shrank since it was found) is a failed read.
            ok = true;
            // An empty file skips the loop with ok still true, so it yields a block of 4 zero
            // bytes and not null.
            while (ok && done < bytes) {
                std::uint32_t got = 0;
                ok = file.read(data + done, bytes - done, &got) && got > 0;
                done += got;
            }
        }
    } else {
        // The entry is read in one call, by the path asked for and not by find.name; a short count
        // is a failure here too.
        ok = ReadPakEntry(ArchiveLookupPath(path), data, bytes, &done) != 0 && done == bytes;
    }
    // Stored before the failure test, so the count can be nonzero beside a null result.
    if (size)
        *size = done;
    if (!ok)
        return nullptr;
    return block.release();
}

void* LoadLocalizedFile(const char16_t* path, std::uint32_t* size, std::uint32_t maximum) {
    const std::u16string resolved = ResolveLocalizedPath(path, nullptr);
    return ReadWholeFile(path ? resolved.c_str() : nullptr, size, maximum);
}

platform::local_buffer ReadWholeFileOwned(const char16_t* path, std::uint32_t maximum) {
    std::uint32_t size = 0;
    void* block = ReadWholeFile(path, &size, maximum);
    // After a failed read size may hold a partial count, so the block decides whether it is used.
    return platform::local_buffer::adopt(block, block ? size : 0);
}

platform::local_buffer LoadLocalizedFileOwned(const char16_t* path, std::uint32_t maximum) {
    std::uint32_t size = 0;
    void* block = LoadLocalizedFile(path, &size, maximum);
    return platform::local_buffer::adopt(block, block ? size : 0);
}

LocalFileBuffer& LoadLocalizedFileBuffer(LocalFileBuffer& out, const char16_t* path) {
    std::uint32_t size = 0;
    void* block = LoadLocalizedFile(path, &size, 0);
    // The pair frees nothing, so a block that out held before is the caller's to free beforehand.
    out = {block, block ? size : 0};
    return out;
}

std::u16string NullableToWString(const char16_t* path) {
    return path ? std::u16string(path) : std::u16string();
}

template <>
std::unique_ptr<char16_t[]> TransCode<char>(const char* text) {
    if (!text)
        return nullptr;
    std::unique_ptr<char16_t[]> wide;
    TRANS_CODE::WideArrayWriter writer(wide);
    TRANS_CODE::Source source{TRANS_CODE::GetThreadAnsiCodePage(), text, -1, 0};
    try {
        if (FAILED(source.WriteTo(writer, false).hr))
            return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!wide) {
        // An empty text: the writer was never asked for a buffer.
        wide.reset(new char16_t[1]{u'\0'});
    }
    return wide;
}

std::string WideToMultiByteString(std::u16string_view text, unsigned code_page) {
    std::string narrow;
    // The source takes a signed 32-bit length, which a longer text would overflow in the cast.
    if (text.size() > 0x7FFFFFFFu)
        return narrow;
    TRANS_CODE::StringWriter<char> writer(narrow);
    TRANS_CODE::WideSource source{code_page, text.data(), static_cast<std::int32_t>(text.size()),
                                  0};
    // Clearing on failure gives the caller the whole text or none of it.
    if (text.empty() || FAILED(source.WriteTo(writer, false).hr))
        narrow.clear();
    return narrow;
}

std::u16string MultiByteToWideString(const char* text, int length, unsigned code_page) {
    std::u16string wide;
    if (!text || length == 0)
        return wide;
    TRANS_CODE::StringWriter<char16_t> writer(wide);
    TRANS_CODE::Source source{code_page, text, length, 0};
    if (FAILED(source.WriteTo(writer, false).hr))
        wide.clear();
    return wide;
}
