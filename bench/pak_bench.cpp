// Packed archives and zipped blocks: reading every entry through the archive
// layer, and every block through ZipToByte, beside a plain zlib raw-inflate
// loop over the same packed bytes; and mounting an archive of 20,000 entries.
// The archives are generated into a temporary folder at the first use and
// removed at exit.

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/files/pak_archive.h"
#include "base/files/pak_archive_testing.h"
#include "base/files/pak_file.h"
#include "base/files/pak_writer.h"
#include "base/store/cfile.h"
#include "base/store/zip_block.h"
#include "platform/codepage.h"
#include "platform/event.h"
#include "platform/file.h"
#include "platform/local_memory.h"
#include "platform/path.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kTime = 133'000'000'000'000'000;

struct Xorshift {
    std::uint32_t x;
    std::uint32_t operator()() {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    }
};

// Three kinds in turn: text-like (deflates to a fifth or less), image-like
// (smooth rows with noise in the low bits, about half) and noise (stored).
std::vector<std::uint8_t> MixedData(std::size_t size, int kind, Xorshift& rng) {
    static const char* const words[] = {"slime ",   "dungeon ", "floor ",  "battle ",
                                        "potion ",  "\n",       "12345 ",  "sword ",
                                        "monster ", "level ",   "attack ", "defend "};
    std::vector<std::uint8_t> out;
    out.reserve(size);
    if (kind == 0) {
        while (out.size() < size) {
            const std::uint32_t pick = rng();
            const char* w = words[pick % 12];
            for (std::size_t i = 0; w[i] && out.size() < size; ++i)
                out.push_back(static_cast<std::uint8_t>(w[i]));
        }
    } else if (kind == 1) {
        std::uint8_t level = 128;
        while (out.size() < size) {
            const std::uint32_t r = rng();
            level = static_cast<std::uint8_t>(level + (r & 3) - 1);
            out.push_back(static_cast<std::uint8_t>((level & 0xF8) | (r >> 29)));
        }
    } else {
        while (out.size() < size) {
            const std::uint32_t r = rng();
            out.push_back(static_cast<std::uint8_t>(r >> 24));
        }
    }
    return out;
}

struct Entry {
    std::u16string path;
    std::uint32_t size = 0;
    std::uint64_t packed_at = 0;  // in the archive file
    std::uint32_t packed_size = 0;
};

struct Fixture {
    fs::path folder;
    std::u16string archive_path;  // the big archive
    std::vector<Entry> entries;
    std::vector<std::uint8_t> file;  // the big archive's bytes
    std::uint64_t total = 0;         // unpacked bytes of all entries
    std::u16string mount_pattern;    // the folder of the 20,000-entry archive

    Fixture() {
        std::string pattern = (fs::temp_directory_path() / "orbelle-pak-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        MakeBigArchive();
        MakeManyEntryArchive();
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    void MakeBigArchive() {
        Xorshift rng{12345};
        PakWriter writer;
        for (int i = 0; total < (64u << 20); ++i) {
            const std::uint32_t size = 16'384 + rng() % 500'000;
            const std::string path =
                "data\\kind" + std::to_string(i % 3) + "\\file" + std::to_string(i) + ".bin";
            if (!writer.AddFile(platform::utf8_to_utf16(path).value(), MixedData(size, i % 3, rng),
                                kTime))
                std::abort();
            total += size;
        }
        archive_path = platform::from_native((folder / "big.pak").string());
        if (!writer.WriteFile(archive_path))
            std::abort();
        std::ifstream in(folder / "big.pak", std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        LocateEntries();
    }

    // Every file entry with its path and where its packed bytes lie, from
    // the archive's own index.
    void LocateEntries() {
        _CFile archive;
        PakFileIndex index;
        if (!archive.open(archive_path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0) ||
            !ReadPakFileIndex(archive, &index))
            std::abort();
        std::vector<std::string> folders;
        WalkPakIndex(index.index, index.block.root_count, [&](const PakIndexItem& item) {
            folders.resize(item.depth);
            if (item.entry.IsFolder()) {
                folders.emplace_back(item.name);
                return;
            }
            std::string path;
            for (const std::string& f : folders)
                path += f + "\\";
            path += item.name;
            entries.push_back({platform::utf8_to_utf16(path).value(),
                               static_cast<std::uint32_t>(item.entry.size),
                               index.data_start + item.entry.data_offset, item.entry.packed_size});
        });
    }

    void MakeManyEntryArchive() {
        PakWriter writer;
        Xorshift rng{777};
        for (int i = 0; i < 20'000; ++i) {
            const std::string name = "folder" + std::to_string(i / 200) + "\\chara_" +
                                     std::to_string(i) + (i % 2 ? ".png" : ".tdl");
            std::vector<std::uint8_t> data = MixedData(64 + rng() % 64, i % 3, rng);
            if (!writer.AddFile(platform::utf8_to_utf16(name).value(), data, kTime))
                std::abort();
        }
        fs::create_directory(folder / "many");
        const std::u16string many = platform::from_native((folder / "many").string());
        if (!writer.WriteFile(many + u"\\many.pak"))
            std::abort();
        mount_pattern = many + u"\\*.pak";
    }
};

Fixture& Data() {
    static Fixture fixture;
    return fixture;
}

// Mounts the big archive alone.
void OpenBigArchive() {
    ResetPakArchivesForTesting();
    if (OpenPakArchive(Data().archive_path, nullptr) != 1)
        std::abort();
}

// One pass over every entry through the archive layer; returns bytes read.
std::uint64_t ReadAllThroughArchive(std::vector<std::uint8_t>& buffer) {
    std::uint64_t read = 0;
    for (const Entry& e : Data().entries) {
        std::uint32_t got = 0;
        if (!ReadPakEntry(e.path, buffer.data(), e.size, &got) || got != e.size)
            std::abort();
        read += got;
    }
    return read;
}

// The same entries inflated with zlib alone from the archive's bytes in
// memory: no file reads, no lookups, no locks.
std::uint64_t ReadAllPlain(std::vector<std::uint8_t>& buffer) {
    std::uint64_t read = 0;
    const std::vector<std::uint8_t>& file = Data().file;
    for (const Entry& e : Data().entries) {
        z_stream z{};
        if (inflateInit2(&z, -15) != Z_OK)
            std::abort();
        z.next_in = const_cast<Bytef*>(file.data() + e.packed_at);
        z.avail_in = e.packed_size;
        z.next_out = buffer.data();
        z.avail_out = e.size;
        const int rc = inflate(&z, Z_FINISH);
        if (rc != Z_STREAM_END || z.total_out != e.size)
            std::abort();
        inflateEnd(&z);
        read += e.size;
    }
    return read;
}

std::vector<std::uint8_t> EntryBuffer() {
    std::uint32_t largest = 0;
    for (const Entry& e : Data().entries)
        largest = std::max(largest, e.size);
    return std::vector<std::uint8_t>(largest);
}

void BM_PakReadEveryEntry(benchmark::State& state) {
    OpenBigArchive();
    std::vector<std::uint8_t> buffer = EntryBuffer();
    std::uint64_t bytes = 0;
    for (auto _ : state)
        bytes += ReadAllThroughArchive(buffer);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["entries"] = static_cast<double>(Data().entries.size());
    ResetPakArchivesForTesting();
}
BENCHMARK(BM_PakReadEveryEntry)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PakPlainInflateEveryEntry(benchmark::State& state) {
    std::vector<std::uint8_t> buffer = EntryBuffer();
    std::uint64_t bytes = 0;
    for (auto _ : state)
        bytes += ReadAllPlain(buffer);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_PakPlainInflateEveryEntry)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Both loops in turn within each iteration, so that both see the same
// machine state; "ratio" is the archive layer's throughput over the plain
// loop's (1.0: no cost at all).
void BM_PakReadToPlainRatio(benchmark::State& state) {
    OpenBigArchive();
    std::vector<std::uint8_t> buffer = EntryBuffer();
    double archive_seconds = 0;
    double plain_seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        ReadAllThroughArchive(buffer);
        const auto t1 = std::chrono::steady_clock::now();
        ReadAllPlain(buffer);
        const auto t2 = std::chrono::steady_clock::now();
        archive_seconds += std::chrono::duration<double>(t1 - t0).count();
        plain_seconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double megabytes =
        static_cast<double>(Data().total) * static_cast<double>(state.iterations()) / 1e6;
    state.counters["archive_MBps"] = megabytes / archive_seconds;
    state.counters["plain_MBps"] = megabytes / plain_seconds;
    state.counters["ratio"] = plain_seconds / archive_seconds;
    ResetPakArchivesForTesting();
}
BENCHMARK(BM_PakReadToPlainRatio)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Zipped blocks of one size, about 16 MB unpacked in all, the three kinds of
// data in turn, made by ByteToZip.
struct Blocks {
    std::vector<std::vector<std::uint8_t>> blocks;
    std::uint64_t total = 0;  // unpacked bytes
    std::uint32_t largest = 0;

    explicit Blocks(std::uint32_t size) {
        Xorshift rng{size};
        for (int i = 0; total < (16u << 20); ++i) {
            const std::vector<std::uint8_t> data = MixedData(size, i % 3, rng);
            std::uint32_t used = 0;
            void* block = ByteToZip(-1, data.data(), size, &used);
            if (!block)
                std::abort();
            const auto* bytes = static_cast<const std::uint8_t*>(block);
            blocks.emplace_back(bytes, bytes + used);
            LocalFree(block);
            total += size;
        }
        largest = size;
    }
};

const Blocks& BlocksOf(std::uint32_t size) {
    static Blocks small(4096);
    static Blocks medium(65536);
    static Blocks large(4u << 20);
    return size == 4096 ? small : size == 65536 ? medium : large;
}

std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Every block through ZipToByte, its result freed as a caller would.
void UnzipAll(const Blocks& blocks) {
    for (const std::vector<std::uint8_t>& block : blocks.blocks) {
        std::uint32_t size = 0;
        void* data = ZipToByte(block.data(), block.size(), &size);
        if (!data)
            std::abort();
        benchmark::DoNotOptimize(data);
        LocalFree(data);
    }
}

// The same streams inflated with zlib alone into one buffer.
void InflateAllPlain(const Blocks& blocks, std::vector<std::uint8_t>& buffer) {
    for (const std::vector<std::uint8_t>& block : blocks.blocks) {
        const std::uint32_t size = U32At(block, 4);
        z_stream z{};
        if (inflateInit2(&z, -15) != Z_OK)
            std::abort();
        z.next_in = const_cast<Bytef*>(block.data() + ZIP_BLOCK_HEADER_SIZE);
        z.avail_in = U32At(block, 8);
        z.next_out = buffer.data();
        z.avail_out = size;
        if (inflate(&z, Z_FINISH) != Z_STREAM_END || z.total_out != size)
            std::abort();
        inflateEnd(&z);
    }
}

// ZipToByte against the plain loop over blocks of state.range(0) bytes, in
// turn within each iteration; "ratio" is ZipToByte's throughput over the
// plain loop's.
void BM_ZipToByteToPlainRatio(benchmark::State& state) {
    const Blocks& blocks = BlocksOf(static_cast<std::uint32_t>(state.range(0)));
    std::vector<std::uint8_t> buffer(blocks.largest);
    double zip_seconds = 0;
    double plain_seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        UnzipAll(blocks);
        const auto t1 = std::chrono::steady_clock::now();
        InflateAllPlain(blocks, buffer);
        const auto t2 = std::chrono::steady_clock::now();
        zip_seconds += std::chrono::duration<double>(t1 - t0).count();
        plain_seconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double megabytes =
        static_cast<double>(blocks.total) * static_cast<double>(state.iterations()) / 1e6;
    state.counters["blocks"] = static_cast<double>(blocks.blocks.size());
    state.counters["zip_MBps"] = megabytes / zip_seconds;
    state.counters["plain_MBps"] = megabytes / plain_seconds;
    state.counters["ratio"] = plain_seconds / zip_seconds;
}
BENCHMARK(BM_ZipToByteToPlainRatio)
    ->Arg(4096)
    ->Arg(65536)
    ->Arg(4 << 20)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

// Mounting one archive of 20,000 entries: open, inflate and check the index,
// and parse it on its worker until its event is set.
void BM_PakMount20000Entries(benchmark::State& state) {
    const std::u16string pattern = Data().mount_pattern;
    for (auto _ : state) {
        state.PauseTiming();
        ResetPakArchivesForTesting();
        state.ResumeTiming();
        if (MountPakArchives(pattern) != 1)
            std::abort();
        for (platform::event* e : GetPakArchiveEvents())
            e->wait();
    }
    if (FindPakEntry(nullptr, u"folder99\\chara_19999.png") != 1)
        std::abort();
    ResetPakArchivesForTesting();
}
BENCHMARK(BM_PakMount20000Entries)->Unit(benchmark::kMillisecond);

}  // namespace
