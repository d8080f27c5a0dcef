// The battle configuration: a loaded tavrin::config::get_int against a
// bounds-checked std::vector<int> read of the same cells. The battle rules
// read cells inside their loops, so a cell read must stay within a small
// factor of a plain vector read (at most 3x).
//
// BM_ConfigVersusVector reports both times per read and their ratio
// (get_int / vector). The document is generated into a temporary program
// folder at the first use and removed at exit.

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/files/file_kinds.h"
#include "gamedata/tables/config.h"
#include "platform/path.h"
#include "tlib/tdl_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kCells = 248;

// A program folder holding "data\btConfig.dat": integer cells, the checkers
// marked; removed at exit.
class config_folder {
public:
    config_folder() {
        std::string pattern = (fs::temp_directory_path() / "config_bench_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        root_ = pattern;
        fs::create_directories(root_ / "data");
        platform::set_program_folder(platform::from_native(root_.string()));
        InitFileKindTables(u"VelmarchWorks\\orbelle_4");

        auto w = tavrin::tdl::writer_t::open_array();
        for (std::int32_t id = 0; id < kCells; ++id) {
            bool checker = false;
            for (const std::int32_t c : tavrin::config::btconfig_checkers) {
                checker = checker || c == id;
            }
            if (checker) {
                w.put_uint(tavrin::config::checker_mark);
            } else {
                w.put_int(id * 7);
            }
        }
        const std::vector<std::uint8_t> document = w.finish();
        std::ofstream out(root_ / "data" / "btConfig.dat", std::ios::binary);
        out.write(reinterpret_cast<const char*>(document.data()),
                  static_cast<std::streamsize>(document.size()));
        out.close();
        platform::invalidate_path_cache();
        tavrin::config::reset();
        if (tavrin::config::get_int(1, -1) != 7) {
            throw std::runtime_error("btConfig did not load");
        }
    }
    ~config_folder() {
        tavrin::config::reset();
        platform::set_program_folder(u"");
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

private:
    fs::path root_;
};

const config_folder& folder() {
    static const config_folder instance;
    return instance;
}

// The same cells as a plain vector.
std::vector<int> plain_cells() {
    std::vector<int> cells;
    for (std::int32_t id = 0; id < kCells; ++id) {
        cells.push_back(tavrin::config::get_int(id, 0));
    }
    return cells;
}

// One pass over every cell id (and one past the end) through `read`.
template <class Read>
std::int64_t sweep(const Read& read) {
    std::int64_t sum = 0;
    for (std::int32_t id = 0; id <= kCells; ++id) {
        sum += read(id);
    }
    return sum;
}

void BM_ConfigGetInt(benchmark::State& state) {
    folder();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            sweep([](std::int32_t id) { return tavrin::config::get_int(id, -1); }));
    }
    state.SetItemsProcessed(state.iterations() * (kCells + 1));
}
BENCHMARK(BM_ConfigGetInt);

void BM_VectorAt(benchmark::State& state) {
    folder();
    const std::vector<int> cells = plain_cells();
    for (auto _ : state) {
        benchmark::DoNotOptimize(sweep([&](std::int32_t id) {
            const auto index = static_cast<std::size_t>(id);
            return index < cells.size() ? cells.at(index) : -1;
        }));
    }
    state.SetItemsProcessed(state.iterations() * (kCells + 1));
}
BENCHMARK(BM_VectorAt);

// Both reads timed in turns over batches of their own within an iteration.
void BM_ConfigVersusVector(benchmark::State& state) {
    folder();
    const std::vector<int> cells = plain_cells();
    using clock = std::chrono::steady_clock;
    constexpr int kBatch = 200;
    double config_ns = 0;
    double vector_ns = 0;
    for (auto _ : state) {
        const auto t0 = clock::now();
        for (int i = 0; i < kBatch; ++i) {
            benchmark::DoNotOptimize(
                sweep([](std::int32_t id) { return tavrin::config::get_int(id, -1); }));
        }
        const auto t1 = clock::now();
        for (int i = 0; i < kBatch; ++i) {
            benchmark::DoNotOptimize(sweep([&](std::int32_t id) {
                const auto index = static_cast<std::size_t>(id);
                return index < cells.size() ? cells.at(index) : -1;
            }));
        }
        const auto t2 = clock::now();
        config_ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
        vector_ns += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    const double reads = static_cast<double>(state.iterations()) * kBatch * (kCells + 1);
    state.counters["get_int_ns"] = config_ns / reads;
    state.counters["vector_ns"] = vector_ns / reads;
    state.counters["get_int_over_vector"] = config_ns / vector_ns;
}
BENCHMARK(BM_ConfigVersusVector);

}  // namespace
