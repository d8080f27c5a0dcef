// Table files: loading a table of 100,000 76-byte records (header check,
// numbering-free load, stable sort) against reading the same file whole
// through the file layer. The files are generated into a temporary program
// folder at the first use and removed at exit.
//
// BM_FldLoadVersusRead reports both times per load and their ratio
// (table load / file read) for a file already in id order, as the game's
// data files are, and for one in shuffled order, which the load must sort.

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "platform/local_memory.h"
#include "platform/path.h"
#include "tlib/fld_writer.h"
#include "tlib/info_tables.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRecords = 100'000;

using unit_table_t = tavrin::fld_t<tavrin::info::unitinf_t, tavrin::info::unitinf_t::fld_less>;

// A program folder holding "data\btBenchSorted.dat" and
// "data\btBenchShuffled.dat"; removed at exit.
class fld_bench_folder {
public:
    fld_bench_folder() {
        std::string pattern = (fs::temp_directory_path() / "fld_bench_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        root_ = pattern;
        fs::create_directories(root_ / "data");
        platform::set_program_folder(platform::from_native(root_.string()));
        InitFileKindTables(u"VelmarchWorks\\orbelle_4");

        std::vector<tavrin::info::unitinf_t> units(kRecords);
        std::uint32_t x = 0x9E3779B9u;
        for (std::size_t i = 0; i < kRecords; ++i) {
            units[i].set_i32_at(0, static_cast<std::int32_t>(0x21000000 + i));
            for (std::size_t at = 4; at < 76; at += 4) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                units[i].set_u32_at(at, x);
            }
        }
        write("btBenchSorted", units);
        // Fisher-Yates with the same stream: the same order every run.
        for (std::size_t i = kRecords - 1; i > 0; --i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            std::swap(units[i], units[x % (i + 1)]);
        }
        write("btBenchShuffled", units);
        platform::invalidate_path_cache();
    }
    ~fld_bench_folder() {
        platform::set_program_folder(u"");
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

private:
    void write(const std::string& name, const std::vector<tavrin::info::unitinf_t>& units) {
        const std::vector<std::uint8_t> file = tavrin::fld::write_table_file(
            tavrin::fld::file_version_t::fld1, std::span<const tavrin::info::unitinf_t>(units));
        std::ofstream out(root_ / "data" / (name + ".dat"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()),
                  static_cast<std::streamsize>(file.size()));
    }

    fs::path root_;
};

const fld_bench_folder& fld_folder() {
    static const fld_bench_folder instance;
    return instance;
}

// The whole-file read that a table load starts with.
std::size_t read_file(const char16_t* name) {
    const std::u16string path = CreateFileName(GetReadKindTable(), 4, name);
    std::uint32_t size = 0;
    void* block = LoadLocalizedFile(path.c_str(), &size, 0);
    benchmark::DoNotOptimize(block);
    LocalFree(block);
    return size;
}

std::size_t load_table(unit_table_t& table) {
    table.invalidate();
    table.ensure_loaded();
    benchmark::DoNotOptimize(table.begin());
    return table.size();
}

void BM_FldReadFile(benchmark::State& state) {
    fld_folder();
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = read_file(u"btBenchSorted");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_FldReadFile)->Unit(benchmark::kMillisecond);

void BM_FldLoadSorted(benchmark::State& state) {
    fld_folder();
    unit_table_t table(u"btBenchSorted");
    for (auto _ : state) {
        if (load_table(table) != kRecords) {
            state.SkipWithError("table did not load");
        }
    }
}
BENCHMARK(BM_FldLoadSorted)->Unit(benchmark::kMillisecond);

void BM_FldLoadShuffled(benchmark::State& state) {
    fld_folder();
    unit_table_t table(u"btBenchShuffled");
    for (auto _ : state) {
        if (load_table(table) != kRecords) {
            state.SkipWithError("table did not load");
        }
    }
}
BENCHMARK(BM_FldLoadShuffled)->Unit(benchmark::kMillisecond);

// Both loads against the plain read. Each is timed over a batch of its own
// within an iteration, so that the allocator reuses one block per batch as a
// game that loads its tables once per reset does.
void BM_FldLoadVersusRead(benchmark::State& state) {
    fld_folder();
    unit_table_t sorted(u"btBenchSorted");
    unit_table_t shuffled(u"btBenchShuffled");
    using clock = std::chrono::steady_clock;
    constexpr int kBatch = 10;
    double read_ms = 0;
    double sorted_ms = 0;
    double shuffled_ms = 0;
    for (auto _ : state) {
        const auto t0 = clock::now();
        for (int i = 0; i < kBatch; ++i) {
            read_file(u"btBenchSorted");
        }
        const auto t1 = clock::now();
        for (int i = 0; i < kBatch; ++i) {
            load_table(sorted);
        }
        sorted.invalidate();
        const auto t2 = clock::now();
        for (int i = 0; i < kBatch; ++i) {
            load_table(shuffled);
        }
        shuffled.invalidate();
        const auto t3 = clock::now();
        read_ms += std::chrono::duration<double, std::milli>(t1 - t0).count();
        sorted_ms += std::chrono::duration<double, std::milli>(t2 - t1).count();
        shuffled_ms += std::chrono::duration<double, std::milli>(t3 - t2).count();
    }
    const double n = static_cast<double>(state.iterations()) * kBatch;
    state.counters["read_ms"] = read_ms / n;
    state.counters["load_sorted_ms"] = sorted_ms / n;
    state.counters["load_shuffled_ms"] = shuffled_ms / n;
    state.counters["sorted_over_read"] = sorted_ms / read_ms;
    state.counters["shuffled_over_read"] = shuffled_ms / read_ms;
}
BENCHMARK(BM_FldLoadVersusRead)->Unit(benchmark::kMillisecond);

}  // namespace
