// Reading a large value-format document into its tree, against reading the
// same content from CBOR into a JSON tree.
//
// The content: records of nested objects and arrays with strings, integers,
// floating-point numbers and booleans, about 19 MB as a value document (17 MB as CBOR).
// BM_TdlVersusCbor reports both times per read and their ratio
// (tdl / CBOR; the reader is meant to stay at or below 0.5).

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "tlib/tdl_reader.h"
#include "tlib/tdl_writer.h"

namespace {

using tavrin::tdl::writer_t;

// A fixed xorshift32 stream: the same content every run.
class content_stream {
public:
    // The state must never be zero, because shifts and xors of zero give zero for ever; from a
    // nonzero seed each step keeps it nonzero. All content comes from one stream, so adding,
    // dropping or reordering a draw changes everything generated after it.
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

private:
    std::uint32_t state_ = 0x9E3779B9u;
};

// Takes one draw for the length, 4 to 23, and one more for each letter. A length draw of 47 gives
// 47 % 20 = 7, so 11 letters and 12 draws in all.
std::string word(content_stream& random) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz_";
    const std::uint32_t length = 4 + random.next() % 20;
    std::string w;
    for (std::uint32_t i = 0; i < length; ++i) {
        // 27 is the 26 letters and the underscore; the array's closing null sits at index 27 and
        // is never picked.
        const std::uint32_t pick = random.next() % 27;
        w += letters[pick];
    }
    return w;
}

// The same records in two encodings; each benchmark reads these bytes and leaves them unchanged.
struct documents {
    std::vector<std::uint8_t> tdl;
    std::vector<std::uint8_t> cbor;
};

// One record, written to both forms at once.
void add_record(content_stream& random, std::uint32_t id, writer_t& w, nlohmann::json& j) {
    // The handle stays in scope until the function returns, so every field below is written while
    // the record is held open. The inner blocks do the same for the nested lists and the owner,
    // ending each handle's scope before the next key is written.
    auto record = w.begin_object();
    // Keys and string values go through the same call, so only their position tells them apart:
    // each key must be followed by exactly one value.
    w.put_string("id");
    w.put_uint(id);
    j["id"] = id;

    const std::string name = word(random);
    w.put_string("name");
    w.put_string(name.c_str(), static_cast<int>(name.size()));
    j["name"] = name;

    // Dividing by 7 leaves most scores without a short binary form: a remainder of 10 gives
    // 1.428571..., which needs the full double.
    const double score = static_cast<double>(random.next() % 100000) / 7.0;
    w.put_string("score");
    w.put_double(score);
    j["score"] = score;

    const bool active = (random.next() & 1) != 0;
    w.put_string("active");
    w.put_bool(active);
    j["active"] = active;

    w.put_string("position");
    nlohmann::json position = nlohmann::json::array();
    {
        auto list = w.begin_array();
        for (int i = 0; i < 3; ++i) {
            // The remainder is taken unsigned and made signed before the subtraction, so it can go
            // below zero. The range is -1250 to 1250 in steps of an eighth, which a float holds
            // exactly: a remainder of 10001 gives 0.125, and the JSON side gets the same value.
            const float v =
                static_cast<float>(static_cast<std::int32_t>(random.next() % 20001) - 10000) / 8.0f;
            w.put_float(v);
            position.push_back(v);
        }
    }
    j["position"] = std::move(position);

    w.put_string("counts");
    nlohmann::json counts = nlohmann::json::array();
    {
        auto list = w.begin_array();
        const std::uint32_t n = 4 + random.next() % 12;
        for (std::uint32_t i = 0; i < n; ++i) {
            // From -1000 to 68999: the cast comes before the subtraction, so a remainder of 0
            // gives -1000 instead of wrapping round.
            const std::int32_t v = static_cast<std::int32_t>(random.next() % 70000) - 1000;
            w.put_int(v);
            counts.push_back(v);
        }
    }
    j["counts"] = std::move(counts);

    w.put_string("tags");
    nlohmann::json tags = nlohmann::json::array();
    {
        auto list = w.begin_array();
        // Zero to four tags; with zero, both forms still get the key with an empty array.
        const std::uint32_t n = random.next() % 5;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::string tag = word(random);
            w.put_string(tag.c_str(), static_cast<int>(tag.size()));
            tags.push_back(tag);
        }
    }
    j["tags"] = std::move(tags);

    w.put_string("owner");
    nlohmann::json owner = nlohmann::json::object();
    {
        auto object = w.begin_object();
        const std::string owner_name = word(random);
        w.put_string("name");
        w.put_string(owner_name.c_str(), static_cast<int>(owner_name.size()));
        owner["name"] = owner_name;
        // The base is far beyond 32 bits and makes the sum 64-bit, so adding a full 32-bit draw
        // cannot wrap.
        const std::int64_t stamp = 1600000000000LL + random.next();
        w.put_string("stamp");
        w.put_int64(stamp);
        owner["stamp"] = stamp;
    }
    j["owner"] = std::move(owner);
}

// Built at the first call and kept for the whole run. The benchmarks call this before their loops,
// so generating the 90000 records (1500 groups of 60) is not part of any measured time.
const documents& content() {
    static const documents docs = [] {
        constexpr std::uint32_t groups = 1500;
        constexpr std::uint32_t records_per_group = 60;
        content_stream random;
        auto w = writer_t::open_object();
        nlohmann::json root = nlohmann::json::object();
        for (std::uint32_t g = 0; g < groups; ++g) {
            const std::string key = "group_" + std::to_string(g);
            w.put_string(key.c_str(), static_cast<int>(key.size()));
            nlohmann::json group = nlohmann::json::array();
            // Declared inside the loop body, so the group's array handle goes out of scope before
            // the next group's key is written.
            auto list = w.begin_array();
            for (std::uint32_t r = 0; r < records_per_group; ++r) {
                nlohmann::json record = nlohmann::json::object();
                // Ids run on across the groups: record 5 of group 2 gets 2 * 60 + 5 = 125.
                add_record(random, g * records_per_group + r, w, record);
                group.push_back(std::move(record));
            }
            root[key] = std::move(group);
        }
        documents d;
        // Taken only after the loop, when no group's array handle is in scope any more.
        d.tdl = w.finish();
        // The JSON objects keep their keys sorted, so the CBOR has the same content in another
        // order: group_10 comes before group_2, and a record begins with "active".
        d.cbor = nlohmann::json::to_cbor(root);
        return d;
    }();
    return docs;
}

// The cursor is a fresh local, so each call reads from the first byte. The tree is destroyed on
// return, inside the caller's timing.
void read_tdl(const std::vector<std::uint8_t>& doc) {
    const std::uint8_t* cursor = doc.data();
    tavrin::tdl::node_t root = tavrin::tdl::parse_tree(cursor, doc.data() + doc.size(), false);
    benchmark::DoNotOptimize(root);
}

void read_cbor(const std::vector<std::uint8_t>& doc) {
    nlohmann::json root = nlohmann::json::from_cbor(doc);
    benchmark::DoNotOptimize(root);
}

void BM_TdlReadTree(benchmark::State& state) {
    const documents& docs = content();
    for (auto _ : state) {
        read_tdl(docs.tdl);
    }
    // The rate counts the bytes of this format alone. As the two documents differ in size, compare
    // the readers by time per read, not by bytes per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * docs.tdl.size()));
    state.counters["document_MB"] = static_cast<double>(docs.tdl.size()) / 1e6;
}
BENCHMARK(BM_TdlReadTree)->Unit(benchmark::kMillisecond);

void BM_CborReadTree(benchmark::State& state) {
    const documents& docs = content();
    for (auto _ : state) {
        read_cbor(docs.cbor);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * docs.cbor.size()));
    state.counters["document_MB"] = static_cast<double>(docs.cbor.size()) / 1e6;
}
BENCHMARK(BM_CborReadTree)->Unit(benchmark::kMillisecond);

// Both readers in turn, each timed on its own, so the ratio compares runs
// under the same conditions. Times include freeing the tree.
void BM_TdlVersusCbor(benchmark::State& state) {
    const documents& docs = content();
    using clock = std::chrono::steady_clock;
    // The braces matter: without them a duration starts with an indeterminate value.
    clock::duration tdl_time{};
    clock::duration cbor_time{};
    for (auto _ : state) {
        const auto t0 = clock::now();
        read_tdl(docs.tdl);
        // One reading both ends the first span and starts the second, so no time between the two
        // readers is lost or counted twice.
        const auto t1 = clock::now();
        read_cbor(docs.cbor);
        const auto t2 = clock::now();
        tdl_time += t1 - t0;
        cbor_time += t2 - t1;
    }
    // Both sums are divided by the same count, so the ratio is that of the totals: 300 ms against
    // 600 ms over 10 iterations gives 30, 60 and 0.5.
    const double n = static_cast<double>(state.iterations());
    const double tdl_ms = std::chrono::duration<double, std::milli>(tdl_time).count() / n;
    const double cbor_ms = std::chrono::duration<double, std::milli>(cbor_time).count() / n;
    state.counters["tdl_ms"] = tdl_ms;
    state.counters["cbor_ms"] = cbor_ms;
    state.counters["tdl_over_cbor"] = tdl_ms / cbor_ms;
}
BENCHMARK(BM_TdlVersusCbor)->Unit(benchmark::kMillisecond);

}  // namespace
