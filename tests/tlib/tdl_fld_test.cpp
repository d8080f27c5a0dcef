// Table files: the header checks and their log lines, and the typed tables
// that load, sort and drop them.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/file_tree.h"
#include "tlib/fld_file.h"
#include "tlib/fld_record.h"
#include "tlib/fld_table.h"
#include "tlib/fld_writer.h"

namespace {

using file_testing::FileTree;
using file_testing::LogLines;
using tavrin::fld::file_version_t;
using tavrin::fld::write_table_file;

using bytes_t = std::vector<std::uint8_t>;

// The log lines of the table-file reader.
std::vector<std::string> table_lines(const LogLines& log) {
    // Other parts of the program may log too, for example about a file that cannot be opened, so
    // exact comparisons are made on this filtered list.
    std::vector<std::string> lines;
    for (const std::string& line : log.Lines()) {
        if (line.find("tdlFLD") != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

// `count` records of `size` bytes, each byte its record number.
bytes_t numbered_records(std::size_t count, std::size_t size) {
    bytes_t records(count * size);
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Dividing the byte index by the record size gives the record number: 2 records of 4 bytes
        // become 0,0,0,0,1,1,1,1. Numbers above 255 wrap.
        records[i] = static_cast<std::uint8_t>(i / size);
    }
    return records;
}

// Patches one header field in a copy, so the shared kThree76 stays intact. In an FLD1 file the
// offsets are 0 for the magic, 4 for the file size, 8 for the record size and 12 for the count.
// The four bytes must lie inside the file.
bytes_t with_u32(bytes_t file, std::size_t offset, std::uint32_t value) {
    tavrin::fld::store_u32(file.data() + offset, value);
    return file;
}

// `extra` more bytes at the end, counted in the stored file size.
bytes_t with_tail(bytes_t file, std::size_t extra) {
    file.resize(file.size() + extra, 0xEE);
    const auto size = static_cast<std::uint32_t>(file.size());
    // Without the new stored size the header check would stop at the size mismatch and not reach
    // the partial record.
    return with_u32(std::move(file), 4, size);
}

// A 16-byte header and 3 * 76 = 228 record bytes make 244 bytes, the read size in the expected
// messages.
const bytes_t kThree76 = write_table_file(file_version_t::fld1, numbered_records(3, 76), 76);

// One row of the header test: the file, the record size the caller asks for, and what check_header
// must return and log. A row may expect no records pointer and still a nonzero count, because the
// count is worked out apart from the record size check.
struct HeaderCase {
    const char* what;
    bytes_t file;
    std::size_t record_size;
    std::ptrdiff_t records_at;  // -1: no records pointer
    std::size_t count;
    std::vector<std::string> lines;
};

TEST(TableFileHeader, ChecksFollowTheFileAndLogTheirMessages) {
    // 100 record bytes hold 8 records of 12 with 4 left over. FLD0 stores no record size or count,
    // so nothing is logged and the records start at offset 8.
    const bytes_t fld0_100 = write_table_file(file_version_t::fld0, bytes_t(100, 0xAB), 12);
    // The count is the smaller of what fits and what is stored: 228 / 76 = 3, so a stored 5 gives
    // 3 and a stored 2 gives 2, each with a warning. Read as 72-byte records, 228 / 72 is still 3,
    // so the size error comes without a count warning. Wrong file sizes, unknown magics and short
    // headers end the check with a count of 0.
    const HeaderCase cases[] = {
        {"three 76-byte records", kThree76, 76, 16, 3, {}},
        {"read as 72-byte records",
         kThree76,
         72,
         -1,
         3,
         {"tlib/tdlFLD(162): error: element size. request size:72 recorded size:76 btUnit"}},
        {"stored count 5 with three present",
         with_u32(kThree76, 12, 5),
         76,
         16,
         3,
         {"tlib/tdlFLD(167): warning: element count. read count:3 recorded count:5 btUnit"}},
        {"stored count 2 with three present",
         with_u32(kThree76, 12, 2),
         76,
         16,
         2,
         {"tlib/tdlFLD(167): warning: element count. read count:3 recorded count:2 btUnit"}},
        {"stored count 2^31 is a large count, not a negative one",
         with_u32(kThree76, 12, 0x80000000u),
         76,
         16,
         3,
         {"tlib/tdlFLD(167): warning: element count. read count:3 recorded count:2147483648 "
          "btUnit"}},
        {"stored count 2^32 - 1",
         with_u32(kThree76, 12, 0xFFFFFFFFu),
         76,
         16,
         3,
         {"tlib/tdlFLD(167): warning: element count. read count:3 recorded count:4294967295 "
          "btUnit"}},
        {"FLD0 of 100 record bytes read as 12-byte records", fld0_100, 12, 8, 8, {}},
        {"stored size one byte more",
         with_u32(kThree76, 4, 245),
         76,
         -1,
         0,
         {"tlib/tdlFLD(134): error: file size. read size:244 wrote size:245 btUnit"}},
        {"stored size one byte less",
         with_u32(kThree76, 4, 243),
         76,
         -1,
         0,
         {"tlib/tdlFLD(134): error: file size. read size:244 wrote size:243 btUnit"}},
        {"magic FLD2",
         with_u32(kThree76, 0, 0x32444C46),
         76,
         -1,
         0,
         {"tlib/tdlFLD(175): error: unknown file version. btUnit"}},
        {"seven bytes",
         bytes_t{'F', 'L', 'D', '1', 7, 0, 0},
         76,
         -1,
         0,
         {"tlib/tdlFLD(129): error: unknown file format. btUnit"}},
        {"FLD1 of twelve bytes",
         bytes_t{'F', 'L', 'D', '1', 12, 0, 0, 0, 76, 0, 0, 0},
         76,
         -1,
         0,
         {"tlib/tdlFLD(154): error: header size. read size:12 header size:16 btUnit"}},
        {"FLD1 without records does not compare the record size",
         write_table_file(file_version_t::fld1, {}, 72),
         76,
         16,
         0,
         {}},
        {"trailing partial record is ignored",
         with_tail(write_table_file(file_version_t::fld1, numbered_records(2, 76), 76), 10),
         76,
         16,
         2,
         {}},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        LogLines log;
        // The cases are const while check_header takes a mutable buffer, so each case runs on its
        // own copy. The expected pointer is computed from that same copy.
        bytes_t file = c.file;
        auto* buffer = reinterpret_cast<std::byte*>(file.data());
        const tavrin::fld::checked_records_t found =
            tavrin::fld::check_header(buffer, buffer + file.size(), u"btUnit", c.record_size);
        if (c.records_at < 0) {
            EXPECT_EQ(found.records, nullptr);
        } else {
            EXPECT_EQ(found.records, buffer + c.records_at);
        }
        // Compared for rejected files as well, since the 72-byte case returns 3 with a null
        // pointer.
        EXPECT_EQ(found.count, c.count);
        EXPECT_EQ(table_lines(log), c.lines);
    }
}

// A 12-byte test record: a signed key, a mark set by the test, and the
// number the hook writes.
struct entry_t : tavrin::fld::record_bytes_t<12> {
    std::int32_t key() const noexcept { return i32_at(0); }
    std::uint32_t mark() const noexcept { return u32_at(4); }
    std::uint32_t number() const noexcept { return u32_at(8); }

    // Compares the key alone, so records with equal keys are equivalent and their marks reveal
    // whether the sort kept them in order.
    struct fld_less {
        bool operator()(const entry_t& a, const entry_t& b) const noexcept {
            return a.key() < b.key();
        }
    };
    // Numbers the records in file order.
    struct numbering_t {
        void operator()(entry_t* first, entry_t* last) const noexcept {
            for (entry_t* e = first; e != last; ++e) {
                // The distance from the first record is its file position only because the hook
                // runs before the sort. The hook replaces the filler that write_entries puts in
                // this field.
                e->set_u32_at(8, static_cast<std::uint32_t>(e - first));
            }
        }
    };
};

using sorted_table_t = tavrin::fld_t<entry_t, entry_t::fld_less, entry_t::numbering_t>;
using file_order_table_t = tavrin::fld_t<entry_t>;

// Writes the table file "data/NAME.dat" of entries {key, mark = position}.
void write_entries(const FileTree& tree, const std::string& name,
                   const std::vector<std::int32_t>& keys,
                   file_version_t version = file_version_t::fld1) {
    std::vector<entry_t> entries(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        entries[i].set_i32_at(0, keys[i]);
        entries[i].set_u32_at(4, static_cast<std::uint32_t>(i));
        // A filler no test expects from the hook, so a number field still holding it shows that
        // the hook did not run.
        entries[i].set_u32_at(8, 0xDDDDDDDD);
    }
    const bytes_t file = write_table_file(version, std::span<const entry_t>(entries));
    // Built from iterators because the file contains zero bytes, at which a C string would end.
    tree.Write("data/" + name + ".dat", std::string(file.begin(), file.end()));
}

// {key, mark} of each record in table order.
template <class Table>
std::vector<std::pair<std::int32_t, std::uint32_t>> contents(Table& table) {
    // A table already loaded is left as it is, so this shows the records in memory and not
    // necessarily those on disk.
    table.ensure_loaded();
    std::vector<std::pair<std::int32_t, std::uint32_t>> out;
    for (const entry_t& e : table) {
        out.emplace_back(e.key(), e.mark());
    }
    return out;
}

using pairs_t = std::vector<std::pair<std::int32_t, std::uint32_t>>;

TEST(TypedTable, LoadsOnFirstUseAndAgainOnlyAfterInvalidate) {
    FileTree tree;
    sorted_table_t table(u"btEntry");
    EXPECT_TRUE(table.is_dirty());
    EXPECT_FALSE(table.holds_records());
    // Written after the table was constructed and still found, because construction reads nothing.
    write_entries(tree, "btEntry", {3, 1});
    EXPECT_EQ(contents(table), (pairs_t{{1, 1}, {3, 0}}));
    EXPECT_FALSE(table.is_dirty());

    write_entries(tree, "btEntry", {9});
    // The file now holds key 9, but a loaded table does not look at the disk again.
    EXPECT_EQ(contents(table), (pairs_t{{1, 1}, {3, 0}}));
    table.invalidate();
    EXPECT_TRUE(table.is_dirty());
    // The records are dropped at once, while the reload waits for the next use.
    EXPECT_FALSE(table.holds_records());
    EXPECT_EQ(contents(table), (pairs_t{{9, 0}}));
}

TEST(TypedTable, RangeAccessorsLoadTheTableThemselves) {
    FileTree tree;
    write_entries(tree, "btEntry", {7, 5});
    sorted_table_t table(u"btEntry");
    ASSERT_TRUE(table.is_dirty());
    // The first access to the dirty table is size() itself, with no ensure_loaded before it. The
    // state check after it proves that the load happened here.
    EXPECT_EQ(table.size(), 2u);
    EXPECT_FALSE(table.is_dirty());
    EXPECT_EQ(table.begin()->key(), 5);

    write_entries(tree, "btEntry", {9});
    table.invalidate();
    // end() alone loads the changed file.
    EXPECT_EQ(table.end()[-1].key(), 9);
    EXPECT_FALSE(table.empty());
}

TEST(TypedTable, MissingFileStaysEmptyUntilInvalidatedAndLogsNoTableLine) {
    FileTree tree;
    LogLines log;
    sorted_table_t table(u"btEntry");
    table.ensure_loaded();
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.begin(), nullptr);
    write_entries(tree, "btEntry", {5});
    // The failed attempt counted as a load: the table is clean and empty, so the file that has
    // appeared since is not noticed until invalidate.
    table.ensure_loaded();
    EXPECT_TRUE(table.empty());
    table.invalidate();
    EXPECT_EQ(contents(table), (pairs_t{{5, 0}}));
    EXPECT_TRUE(table_lines(log).empty());
}

TEST(TypedTable, EmptyFileGivesAnEmptyTableWithoutALogLine) {
    FileTree tree;
    LogLines log;
    tree.Write("data/btEntry.dat", "");
    sorted_table_t table(u"btEntry");
    table.ensure_loaded();
    EXPECT_TRUE(table.empty());
    // Checks the whole log and not just the table reader's lines. A zero-length file is thus
    // treated differently from a seven-byte one, which logs an unknown format.
    EXPECT_TRUE(log.Lines().empty());
}

TEST(TypedTable, RejectedFileGivesAnEmptyTableAndDropsTheOldRecords) {
    FileTree tree;
    LogLines log;
    write_entries(tree, "btEntry", {1, 2});
    sorted_table_t table(u"btEntry");
    // Asking whether records are held does not load them, unlike size() or empty().
    EXPECT_FALSE(table.holds_records());
    table.ensure_loaded();
    EXPECT_EQ(table.size(), 2u);

    // The same records written as 24-byte records.
    const bytes_t wrong = write_table_file(file_version_t::fld1, bytes_t(48, 0), 24);
    tree.Write("data/btEntry.dat", std::string(wrong.begin(), wrong.end()));
    table.invalidate();
    table.ensure_loaded();
    EXPECT_TRUE(table.empty());
    // The rejected load leaves a null range and not the two records of the previous load.
    EXPECT_EQ(table.begin(), nullptr);
    // The count check still runs on the count the expected size gives.
    EXPECT_EQ(table_lines(log),
              (std::vector<std::string>{
                  "tlib/tdlFLD(162): error: element size. request size:12 recorded size:24 "
                  "btEntry",
                  "tlib/tdlFLD(167): warning: element count. read count:4 recorded count:2 "
                  "btEntry"}));
}

TEST(TypedTable, EqualKeysKeepTheirFileOrderAfterTheSort) {
    FileTree tree;
    write_entries(tree, "btEntry", {4, 2, 4, -7, 2, 4});
    sorted_table_t table(u"btEntry");
    // Key 4 stands at file positions 0, 2 and 5 and key 2 at 1 and 4. The marks must ascend within
    // each key, which an unstable sort would not guarantee.
    EXPECT_EQ(contents(table), (pairs_t{{-7, 3}, {2, 1}, {2, 4}, {4, 0}, {4, 2}, {4, 5}}));
}

TEST(TypedTable, LargeShuffledTableSortsStably) {
    FileTree tree;
    std::vector<std::int32_t> keys;
    // A fixed seed for a xorshift generator, so a failure repeats with the same keys on each run.
    std::uint32_t x = 2463534242u;
    for (int i = 0; i < 5000; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The remainder is taken while the value is unsigned, so it lies in 0 to 299 and the key
        // in -150 to 149. With 5000 records on at most 300 keys, equal keys are plentiful, and the
        // size matters because an unstable sort can leave a short list in order by chance.
        keys.push_back(static_cast<std::int32_t>(x % 300) - 150);
    }
    write_entries(tree, "btEntry", keys);
    pairs_t expected;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        expected.emplace_back(keys[i], static_cast<std::uint32_t>(i));
    }
    // The reference result: the marks were added in ascending order, so they ascend within each
    // key afterwards too.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    sorted_table_t table(u"btEntry");
    EXPECT_EQ(contents(table), expected);
}

TEST(TypedTable, HookNumbersTheRecordsInFileOrderBeforeTheSort) {
    FileTree tree;
    write_entries(tree, "btEntry", {30, 10, 20});
    sorted_table_t table(u"btEntry");
    table.ensure_loaded();
    // Stops the test if the table is empty, as the loop below would then pass without checking
    // anything.
    ASSERT_EQ(table.size(), 3u);
    for (const entry_t& e : table) {
        // In sorted order the marks are 1, 2, 0. Had the hook run after the sort, the numbers
        // would be 0, 1, 2 and differ from them.
        EXPECT_EQ(e.number(), e.mark()) << "key " << e.key();
    }
}

TEST(TypedTable, TableWithoutOrderingKeepsFileOrderAndRunsNoHook) {
    FileTree tree;
    write_entries(tree, "btLevel", {3, 1, 2}, file_version_t::fld0);
    file_order_table_t table(u"btLevel");
    EXPECT_EQ(contents(table), (pairs_t{{3, 0}, {1, 1}, {2, 2}}));
    // The number field still has the filler from write_entries, so nothing has numbered the
    // records.
    EXPECT_EQ(table.begin()->number(), 0xDDDDDDDDu);
}

TEST(TypedTable, HeaderlessTableTakesTheWholeFileAsRecords) {
    FileTree tree;
    write_entries(tree, "btBare", {8, 6}, file_version_t::fld0);
    // The false turns off the header check, so the file's first byte is also the first byte of
    // record 0.
    file_order_table_t table(u"btBare", false);
    table.ensure_loaded();
    // The 8-byte header and the first record's key make one 12-byte record.
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(tavrin::fld::load_u32(table.begin()->bytes), tavrin::fld::fld0_magic);
    // Record 1 starts at file offset 12, that is 4 bytes into the first written entry, where its
    // mark of 0 is stored.
    EXPECT_EQ(table.begin()[1].key(), 0);  // the first record's mark
}

TEST(TypedTable, FileInTheLanguageFolderComesFirst) {
    FileTree tree("ja-JP");
    write_entries(tree, "btEntry", {1});
    {
        // The marks are left at zero, which is why both expected pairs have 0 although the records
        // are sorted. Key 1 from the plain folder must be absent: the localized file replaces the
        // other and is not merged with it.
        std::vector<entry_t> localized(2);
        localized[0].set_i32_at(0, 42);
        localized[1].set_i32_at(0, 41);
        const bytes_t file =
            write_table_file(file_version_t::fld1, std::span<const entry_t>(localized));
        tree.Write("lang_ja-JP/data/btEntry.dat", std::string(file.begin(), file.end()));
    }
    sorted_table_t table(u"btEntry");
    EXPECT_EQ(contents(table), (pairs_t{{41, 0}, {42, 0}}));
}

// A hook that holds the first load open until the test lets it go.
std::atomic<bool> g_hook_entered{false};
// The table takes its hook as a type, so the test has no hook object to talk to and signals
// through these globals. They are atomic because the test and the loading thread use them at the
// same time.
std::atomic<bool> g_hook_release{false};

struct slow_hook_t {
    void operator()(entry_t*, entry_t*) const {
        // Set before the wait, so the test knows that the load is under way and cannot finish yet.
        g_hook_entered = true;
        while (!g_hook_release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

TEST(TypedTable, SecondUserWaitsForALoadInProgress) {
    FileTree tree;
    write_entries(tree, "btEntry", {2, 1, 3});
    tavrin::fld_t<entry_t, entry_t::fld_less, slow_hook_t> table(u"btEntry");
    // Both flags outlive the test, so they are cleared for a repeated run in the same process. A
    // release flag left set would let the first load finish at once.
    g_hook_entered = false;
    g_hook_release = false;

    std::thread first([&] { table.ensure_loaded(); });
    // The second thread must not start until the first is inside the hook, or it might do the load
    // itself.
    while (!g_hook_entered) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::atomic<bool> second_done{false};
    std::size_t second_saw = 0;
    std::thread second([&] {
        table.ensure_loaded();
        // A plain variable is enough here, since the test reads it after joining this thread.
        second_saw = table.size();
        second_done = true;
    });
    // The second user must not return while the first load is still running.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // This must not be an ASSERT: returning here would destroy threads that are still joinable,
    // which terminates the program.
    EXPECT_FALSE(second_done);
    // Has to come before the joins, because the first thread stays in the hook until it sees this.
    g_hook_release = true;
    first.join();
    second.join();
    EXPECT_EQ(second_saw, 3u);
}

TEST(TypedTable, InvalidateOfATableNeverLoadedDoesNothing) {
    FileTree tree;
    write_entries(tree, "btEntry", {1});
    sorted_table_t table(u"btEntry");
    // The table is dirty already and holds nothing to drop. The checks after it show that the
    // state is unchanged and that a later use still loads the file.
    table.invalidate();
    EXPECT_TRUE(table.is_dirty());
    EXPECT_FALSE(table.holds_records());
    EXPECT_EQ(contents(table).size(), 1u);
}

TEST(TypedTable, WritableRecordsChangeTheTableUntilItLoadsAgain) {
    FileTree tree;
    sorted_table_t table(u"btEntry");
    EXPECT_TRUE(table.mutable_records().empty());  // no file: loaded, empty
    write_entries(tree, "btEntry", {4, 2});
    table.invalidate();
    const std::span<entry_t> records = table.mutable_records();
    ASSERT_EQ(records.size(), 2u);
    // The span refers to the table's own storage and is not a copy, so it must not be used after
    // the invalidate below drops these records.
    EXPECT_EQ(records.data(), table.begin());
    // The index counts in sorted order: record 1 is key 4, whose mark was 0 in the file.
    records[1].set_u32_at(4, 77);
    EXPECT_EQ(contents(table), (pairs_t{{2, 1}, {4, 77}}));
    table.invalidate();
    // The change lived in memory alone, so loading the file again brings back the mark 0.
    EXPECT_EQ(contents(table), (pairs_t{{2, 1}, {4, 0}}));
}

TEST(RecordBytes, FieldsAreLittleEndianOfTheirWidth) {
    tavrin::fld::record_bytes_t<16> r{};
    r.set_i16_at(0, -2);
    r.set_u16_at(2, 0xBEEF);
    r.set_f32_at(4, -1.5f);
    r.set_f64_at(8, 0.1);
    EXPECT_EQ(r.bytes[0], 0xFE);
    EXPECT_EQ(r.bytes[1], 0xFF);
    EXPECT_EQ(r.bytes[2], 0xEF);
    EXPECT_EQ(r.bytes[3], 0xBE);
    EXPECT_EQ(r.i16_at(0), -2);
    // The same two bytes, FE FF, read as -2 when signed and as 0xFFFE when unsigned.
    EXPECT_EQ(r.u16_at(0), 0xFFFE);
    EXPECT_EQ(r.u16_at(2), 0xBEEF);
    EXPECT_EQ(r.i8_at(3), static_cast<std::int8_t>(0xBE));
    EXPECT_EQ(r.u8_at(3), 0xBE);
    // -1.5f has the sign bit set, a biased exponent of 127 and the top fraction bit set, which
    // gives 0xBFC00000.
    EXPECT_EQ(r.u32_at(4), 0xBFC00000u);
    EXPECT_EQ(r.f32_at(4), -1.5f);
    EXPECT_EQ(r.u64_at(8), 0x3FB999999999999Au);
    EXPECT_EQ(r.f64_at(8), 0.1);
    r.set_u8_at(15, 0x80);
    EXPECT_EQ(r.i8_at(15), -128);
    // The upper half of 0.1 is 0x3FB99999. Replacing its highest byte, at offset 15, with 0x80
    // gives 0x80B99999, so a one-byte store leaves its neighbours alone.
    EXPECT_EQ(r.u32_at(12), 0x80B99999u);
}

TEST(TableFileWriter, WritesBothHeadersAndRefusesARecordSizeOfZero) {
    const bytes_t records = numbered_records(2, 4);
    // The stored size covers the header too: 8 + 8 = 16 here and 16 + 8 = 24 for FLD1, which also
    // stores the record size 4 and the count 2.
    EXPECT_EQ(write_table_file(file_version_t::fld0, records, 4),
              (bytes_t{'F', 'L', 'D', '0', 16, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(
        write_table_file(file_version_t::fld1, records, 4),
        (bytes_t{'F', 'L', 'D', '1', 24, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}));
    // No record count can be worked out with a record size of zero, so the result is an empty
    // vector and not a file with a header alone.
    EXPECT_TRUE(write_table_file(file_version_t::fld1, records, 0).empty());
}

}  // namespace
