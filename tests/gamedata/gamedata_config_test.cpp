// The battle configuration: loading the documents, the checker test, the
// typed reads with their defaults, and the reset.

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/tables/config.h"
#include "gamedata_test_util.h"
#include "support/file_tree.h"
#include "tlib/tdl_writer.h"

namespace {

namespace config = tavrin::config;
using config::cell_t;
using file_testing::FileTree;
using file_testing::LogLines;
using gamedata_test::lines_with;
using gamedata_test::write_data;
using strings_t = std::vector<std::string>;
using tavrin::tdl::writer_t;

// Documents are written into the file tree as arrays whose element index is the configuration id;
// the first size, cell or typed read then loads the table, tests its checker cells and logs what
// is wrong. A test therefore writes before it reads, and resets before it expects a changed file
// to count. The mark is the value a checker cell must hold, compared as 32 bits: 4276862703
// unsigned, -18104593 signed. The cell tests at the end need no document and build their cells
// directly.
constexpr std::uint32_t kMark = 0xfeebbeef;

// An array document of `count` signed elements valued by `value`, except
// where `special` writes an element itself (returning true).
std::vector<std::uint8_t> array_document(
    int count, const std::function<std::int32_t(int)>& value,
    const std::function<bool(writer_t&, int)>& special = nullptr) {
    writer_t w = writer_t::open_array();
    for (int i = 0; i < count; ++i) {
        // An empty std::function is skipped here because calling it would throw. A `special` that
        // returns true must have written exactly one element, and one that returns false none, or
        // the ids of the later elements shift.
        if (special && special(w, i)) {
            continue;
        }
        w.put_int(value(i));
    }
    return w.finish();
}

// Searches the checker list of the configuration code itself, so the documents built here follow
// that list when it changes.
bool is_checker(int id) {
    for (const std::int32_t checker : config::btconfig_checkers) {
        if (checker == id) {
            return true;
        }
    }
    return false;
}

// A full "btConfig" of 248 cells with every checker marked, and `special`
// for the other elements.
std::vector<std::uint8_t> marked_document(const std::function<bool(writer_t&, int)>& special) {
    return array_document(
        248, [](int i) { return i; },
        [&](writer_t& w, int i) {
            // The caller's element goes before the mark, which lets a test spoil a single checker,
            // such as 84, and leave the others passing.
            if (special && special(w, i)) {
                return true;
            }
            if (is_checker(i)) {
                w.put_uint(kMark);
                return true;
            }
            // Falls back to the value function, so an ordinary cell holds its own id: cell 3 reads
            // 3.
            return false;
        });
}

// The log lines of a table that has none of the checker cells. The number after "#" is the id, the
// one after "checker" its position in the list, so the order of the list matters. Line tag 237
// stands for an absent cell, 235 for a cell with another value.
strings_t missing_checker_lines() {
    strings_t lines;
    int number = 0;
    for (const std::int32_t id : config::btconfig_checkers) {
        lines.push_back("battle/btConfig(237): error: mismatch config id. #" + std::to_string(id) +
                        " checker" + std::to_string(number++));
    }
    return lines;
}

class Configuration : public testing::Test {
protected:
    void SetUp() override {
        // This empties the battle table only; the layout table keeps its content through a reset
        // and has to be released by itself.
        config::reset();
        config::btConfigL().release();
    }
    void TearDown() override {
        // Both tables outlive the fixture, so content read from this test's tree would otherwise
        // still answer in the next test.
        config::reset();
        config::btConfigL().release();
    }

    FileTree tree_;
    LogLines log_;
};

TEST_F(Configuration, MissingFileAnswersDefaultsAndIsReportedOnTheFirstReadOnly) {
    EXPECT_EQ(config::get_int(6, 100), 100);
    // The load failure comes first, then one line for each checker, because the checker test also
    // runs on the empty table that a failed load leaves.
    strings_t expected = {R"(tlib/tdlDeserialize(88): error: deserialize. not array "btConfig")"};
    const strings_t missing = missing_checker_lines();
    expected.insert(expected.end(), missing.begin(), missing.end());
    EXPECT_EQ(lines_with(log_, "error:"), expected);

    EXPECT_EQ(config::get_int(6, 100), 100);
    EXPECT_EQ(config::get_double(12, 1.5), 1.5);
    EXPECT_EQ(config::btConfig().size(), 0u);
    // The failed load counts as done: the later reads answer their defaults without trying the
    // file again, so the number of lines stays the same.
    EXPECT_EQ(lines_with(log_, "error:").size(), expected.size());
}

TEST_F(Configuration, RootThatIsNoArrayGivesAnEmptyTable) {
    const std::vector<std::vector<std::uint8_t>> documents = {
        [] {
            // The key "6" with the value 7 shows that object keys are not taken for ids: reading
            // id 6 still gives the default 100.
            writer_t w = writer_t::open_object();
            w.put_string("6");
            w.put_int(7);
            return w.finish();
        }(),
        {0x47, 0x41, 0x52, 0x42, 0x41, 0x47, 0x45},  // not a value tree
        {},                                          // an empty file
    };
    for (const auto& document : documents) {
        SCOPED_TRACE(document.size());
        // A log of its own for each document, so that exactly one load failure is expected per
        // pass.
        LogLines log;
        // Drops the table of the previous pass; without it the read below would answer from that
        // table and log nothing.
        config::reset();
        write_data(tree_, "btConfig", document);
        EXPECT_EQ(config::get_int(6, 100), 100);
        EXPECT_EQ(
            lines_with(log, "deserialize"),
            strings_t{R"(tlib/tdlDeserialize(88): error: deserialize. not array "btConfig")"});
    }
}

TEST_F(Configuration, CheckerWithTheMarkPassesAndAnyOtherValueIsReported) {
    write_data(tree_, "btConfig", marked_document(nullptr));
    EXPECT_EQ(config::get_int(3, -1), 3);
    // The mark comes back through the signed read with its bits unchanged, as -18104593.
    EXPECT_EQ(config::get_int(84, 0), static_cast<std::int32_t>(kMark));
    EXPECT_TRUE(lines_with(log_, "error:").empty());

    config::reset();
    write_data(tree_, "btConfig", marked_document([](writer_t& w, int i) {
                   // Eight checkers get special elements, each of another kind or value, and the
                   // remaining ones keep the mark. The position in the list gives the number in
                   // the log: 84 is checker0, 154 is checker6 and 160 is checker7.
                   switch (i) {
                       case 84:
                           w.put_int(5);
                           return true;
                       case 101:
                           w.put_float(0.5f);
                           return true;
                       case 106:
                           w.put_bool(true);
                           return true;
                       case 116:
                           // Null gives an empty cell, which has no text, so its log line ends
                           // right after "is ".
                           w.put_null();
                           return true;
                       case 126:
                           w.put_double(0.1);
                           return true;
                       case 144:
                           // As 32 bits this is 0xFFFFFFFF, a valid checker value that differs
                           // from the mark.
                           w.put_int(-1);
                           return true;
                       // Truncated to the mark: passes.
                       case 154:
                           w.put_double(4276862703.5);
                           return true;
                       // Beyond 32 bits: no checker value.
                       case 160:
                           w.put_double(1e30);
                           return true;
                       default:
                           return false;
                   }
               }));
    EXPECT_EQ(config::get_int(3, -1), 3);
    // Filtered by "mismatch" and not by "error:", since the null at 116 also logs an unknown type
    // while loading. Checker6 is absent because 4276862703.5 is truncated to the mark before the
    // comparison, while the other values are printed untruncated, as 0.5 is.
    EXPECT_EQ(lines_with(log_, "mismatch"),
              (strings_t{
                  "battle/btConfig(235): error: mismatch config id. #84 checker0 is 5",
                  "battle/btConfig(235): error: mismatch config id. #101 checker1 is 0.5",
                  "battle/btConfig(235): error: mismatch config id. #106 checker2 is 1",
                  "battle/btConfig(235): error: mismatch config id. #116 checker3 is ",
                  "battle/btConfig(235): error: mismatch config id. #126 checker4 is 0.1",
                  "battle/btConfig(235): error: mismatch config id. #144 checker5 is -1",
                  "battle/btConfig(235): error: mismatch config id. #160 checker7 is 1e+30",
              }));
}

TEST_F(Configuration, FiftyElementsServeTheirIdsAndMissEveryChecker) {
    // Values run from -20 at id 0 to 127 at id 49, so that a read shifted by one id would be
    // noticed.
    write_data(tree_, "btConfig", array_document(50, [](int i) { return i * 3 - 20; }));
    for (int id = 0; id < 50; ++id) {
        EXPECT_EQ(config::get_int(id, 9999), id * 3 - 20) << id;
    }
    // The first id past the end gives the default.
    EXPECT_EQ(config::get_int(50, 9999), 9999);
    // The root is an array, so there is no load failure line; every checker id lies beyond the 50
    // cells and is reported as absent.
    EXPECT_EQ(lines_with(log_, "error:"), missing_checker_lines());
}

TEST_F(Configuration, IdsOutsideTheTableAnswerTheDefaultWithoutALogLine) {
    write_data(tree_, "btConfig", marked_document(nullptr));
    // This read loads the table, so that whatever the load logs is counted before the reads under
    // test. The cell holds 0, which the default 1 tells apart from a miss.
    EXPECT_EQ(config::get_int(0, 1), 0);
    const std::size_t lines = log_.Lines().size();
    // The last id is 247, so 248 is just past the end. Each call has its own default, which ties
    // an answer to its call.
    EXPECT_EQ(config::get_int(248, 17), 17);
    EXPECT_EQ(config::get_int(-1, 18), 18);
    // The lowest int must be turned away by the range test and not wrap round to a valid index.
    EXPECT_EQ(config::get_int(std::numeric_limits<std::int32_t>::min(), 19), 19);
    EXPECT_EQ(config::get_double(100000, 2.5), 2.5);
    EXPECT_EQ(config::btConfig().cell(248), nullptr);
    EXPECT_EQ(config::btConfig().cell(-5), nullptr);
    EXPECT_EQ(log_.Lines().size(), lines);
}

// The writer and the loader both choose a representation: the kind of a cell depends on the value
// and not only on the call that wrote it.
TEST_F(Configuration, RealsAreFloatCellsWhenExactInFloatAndDoubleCellsOtherwise) {
    write_data(tree_, "btConfig",
               array_document(
                   5, [](int) { return 0; },
                   [](writer_t& w, int i) {
                       switch (i) {
                           case 0:
                               w.put_double(0.5);
                               return true;
                           case 1:
                               w.put_double(0.1);
                               // 0.1 changes when narrowed to float, so the cell stays a double;
                               // 0.5 above is exact in binary and is held as a float.
                               return true;
                           case 2:
                               w.put_float(0.1f);
                               return true;
                           case 3:
                               w.put_double(3.0);
                               return true;  // written as an integer
                           case 4:
                               // Far beyond the float range, so narrowing would lose the value.
                               w.put_double(1e300);
                               return true;
                           default:
                               return false;
                       }
                   }));
    config::table_t& table = config::btConfig();
    // An assertion that stops the test, because cell() answers null past the end and the lines
    // below dereference it.
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table.cell(0)->index(), cell_t::single);
    EXPECT_EQ(table.cell(0)->as_double(0), 0.5);
    EXPECT_EQ(config::get_double(0, 0), 0.5);
    EXPECT_EQ(table.cell(1)->index(), cell_t::double_precision);
    EXPECT_EQ(table.cell(1)->as_double(0), 0.1);
    EXPECT_EQ(config::get_double(1, 0), 0.1);
    EXPECT_EQ(table.cell(2)->index(), cell_t::single);
    EXPECT_EQ(table.cell(2)->as_float(0), 0.1f);
    EXPECT_EQ(table.cell(3)->index(), cell_t::signed_int);
    EXPECT_EQ(table.cell(4)->index(), cell_t::double_precision);
    EXPECT_EQ(table.cell(4)->as_double(0), 1e300);
}

TEST_F(Configuration, ElementsOfOtherKindsBecomeEmptyCellsAndAreReported) {
    write_data(tree_, "btConfig",
               array_document(
                   16, [](int i) { return i; },
                   [](writer_t& w, int i) {
                       switch (i) {
                           case 7:
                               w.put_string("seven");
                               return true;
                           case 8:
                               w.put_null();
                               return true;
                           case 9: {
                               // The returned guard keeps the nested array open until the scope of
                               // the case ends, so 1 and 2 belong to element 9 and the next
                               // element goes to the outer array again.
                               auto inner = w.begin_array();
                               w.put_int(1);
                               w.put_int(2);
                               return true;
                           }
                           case 10: {
                               // Closed by its scope like the array above; the string is the key
                               // and the integer its value.
                               auto inner = w.begin_object();
                               w.put_string("k");
                               w.put_int(1);
                               return true;
                           }
                           case 11: {
                               const std::uint8_t blob[] = {1, 2, 3};
                               w.put_binary(blob, blob + 3);
                               return true;
                           }
                           case 12:
                               w.put_bool(true);
                               return true;
                           case 13:
                               w.put_uint(70000);
                               return true;
                           case 14:
                               w.put_bool(false);
                               return true;
                           default:
                               return false;
                       }
                   }));
    EXPECT_EQ(config::get_int(7, 8), 8);
    // Filtered by the line tag, because a table of 16 cells also logs its absent checkers.
    EXPECT_EQ(lines_with(log_, "(213)"),
              (strings_t{
                  "battle/btConfig(213): error: unknown config type. 7:seven",
                  "battle/btConfig(213): error: unknown config type. 8:null",
                  "battle/btConfig(213): error: unknown config type. 9:[1,2]",
                  R"(battle/btConfig(213): error: unknown config type. 10:{"k":1})",
                  "battle/btConfig(213): error: unknown config type. 11:binary(size:3)",
              }));
    config::table_t& table = config::btConfig();
    ASSERT_EQ(table.size(), 16u);
    // The five rejected elements still take up a cell each. If they were dropped, the ids after
    // them would move down.
    for (int id = 7; id <= 11; ++id) {
        EXPECT_EQ(table.cell(id)->index(), cell_t::empty) << id;
    }
    // An empty cell answers the default, while the false at id 14 is a real value and gives 0.0
    // instead of the default 5.0.
    EXPECT_EQ(config::get_double(8, 2.5), 2.5);
    EXPECT_EQ(config::get_int(6, 0), 6);
    EXPECT_EQ(config::get_int(12, 0), 1);
    EXPECT_EQ(table.cell(13)->index(), cell_t::unsigned_int);
    EXPECT_EQ(config::get_int(13, 0), 70000);
    EXPECT_EQ(table.cell(14)->index(), cell_t::boolean);
    EXPECT_EQ(config::get_double(14, 5.0), 0.0);
    // Id 15 still holds 15, which shows that the nested array and object did not shift what
    // follows them.
    EXPECT_EQ(config::get_int(15, 0), 15);
}

TEST_F(Configuration, ResetReloadsTheBattleTableButNotTheLayoutTable) {
    write_data(tree_, "btConfig", array_document(3, [](int i) { return i + 1; }));
    write_data(tree_, "btConfigL", array_document(3, [](int i) { return (i + 1) * 10; }));
    EXPECT_EQ(config::get_int(0, 0), 1);
    EXPECT_EQ(config::btConfigL().cell(1)->as_float(0), 20.0f);

    write_data(tree_, "btConfig", array_document(3, [](int i) { return i + 100; }));
    write_data(tree_, "btConfigL", array_document(3, [](int i) { return i + 200; }));
    // Rewriting the file has no effect on a loaded table; the old value 1 stands until the reset.
    EXPECT_EQ(config::get_int(0, 0), 1);
    config::reset();
    // Neither the accessor nor is_loaded() loads anything, so the state right after the reset can
    // be seen. It has to be asked before the next read, which loads the table again.
    EXPECT_FALSE(config::btConfig().is_loaded());
    EXPECT_TRUE(config::btConfigL().is_loaded());
    EXPECT_EQ(config::get_int(0, 0), 100);
    // Still 20 from the first document, although the file now holds 201 at this id.
    EXPECT_EQ(config::btConfigL().cell(1)->as_float(0), 20.0f);

    // A file gone after a reset is reported again.
    tree_.Remove("data/btConfig.dat");
    config::reset();
    LogLines log;
    EXPECT_EQ(config::get_int(0, -3), -3);
    // Exactly one new load failure: the reset also clears the record of the earlier load, so the
    // read tries the file again.
    EXPECT_EQ(lines_with(log, "deserialize").size(), 1u);
}

TEST_F(Configuration, LayoutTableChecksItsOneCheckerAtIdTwo) {
    write_data(tree_, "btConfigL",
               array_document(
                   3, [](int) { return 5; },
                   [](writer_t& w, int i) {
                       if (i == 0) {
                           w.put_float(-38.0f);  // written as the integer -38
                           return true;
                       }
                       return false;
                   }));
    // The cell is an integer, and the float read converts it back to -38.
    EXPECT_EQ(config::btConfigL().cell(0)->as_float(0), -38.0f);
    // The value 5 at id 2 is the only mismatch, though cell 1 also holds 5. The line has the same
    // prefix as those of the battle table.
    EXPECT_EQ(lines_with(log_, "mismatch"),
              strings_t{"battle/btConfig(235): error: mismatch config id. #2 checker0 is 5"});

    // A config::reset() would leave this table loaded and the new document unread.
    config::btConfigL().release();
    write_data(tree_, "btConfigL", array_document(3, [](int i) {
                   return i == 2 ? static_cast<std::int32_t>(kMark) : 0;
               }));
    LogLines log;
    // Asking for the size loads the table; without it the log would be empty for the wrong reason.
    EXPECT_EQ(config::btConfigL().size(), 3u);
    // The mark stored as a signed value is the same 32 bits.
    EXPECT_TRUE(lines_with(log, "mismatch").empty());
}

// One cell with the answers expected from its three typed reads. Where a conversion is not
// possible, the expected value is the default passed to that read.
struct ReadCase {
    const char* what;
    cell_t cell;
    std::int32_t as_int;
    float as_float;
    double as_double;
};

TEST(ConfigurationCell, TypedReadsConvertOrAnswerTheDefault) {
    // The defaults differ from every converted value in the cases, so a default cannot pass for a
    // conversion.
    constexpr std::int32_t kInt = -77;
    constexpr float kFloat = -7.5f;
    constexpr double kDouble = -0.25;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const float float_inf = std::numeric_limits<float>::infinity();
    // The integer read truncates toward zero and then needs a value in the int32 range:
    // -2147483648.5 gives the lowest int and 2147483647.9 the highest, but 2147483648.0 gives the
    // default. The float read has no such limit and turns 1e300 into infinity. The lowest int is
    // written as a subtraction because 2147483648 does not fit an int literal.
    const ReadCase cases[] = {
        {"signed", cell_t(std::int32_t{-7}), -7, -7.0f, -7.0},
        {"unsigned mark", cell_t(kMark), static_cast<std::int32_t>(kMark),
         static_cast<float>(kMark), 4276862703.0},
        {"float truncates toward zero", cell_t(2.9f), 2, 2.9f, static_cast<double>(2.9f)},
        {"negative float", cell_t(-2.9f), -2, -2.9f, static_cast<double>(-2.9f)},
        {"double", cell_t(123.75), 123, 123.75f, 123.75},
        {"double at the int range's low end", cell_t(-2147483648.5), -2147483647 - 1,
         -2147483648.0f, -2147483648.5},
        {"double just below 2^31", cell_t(2147483647.9), 2147483647, 2147483648.0f, 2147483647.9},
        {"double of 2^31 has no int", cell_t(2147483648.0), kInt, 2147483648.0f, 2147483648.0},
        {"double 1e10 has no int", cell_t(1e10), kInt, 1e10f, 1e10},
        {"huge double is an infinite float", cell_t(1e300), kInt, float_inf, 1e300},
        {"negative infinity", cell_t(-inf), kInt, -float_inf, -inf},
        {"true", cell_t(true), 1, 1.0f, 1.0},
        {"false", cell_t(false), 0, 0.0f, 0.0},
        {"empty", cell_t(), kInt, kFloat, kDouble},
    };
    LogLines log;
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.cell.as_int(kInt), c.as_int);
        EXPECT_EQ(c.cell.as_float(kFloat), c.as_float);
        EXPECT_EQ(c.cell.as_double(kDouble), c.as_double);
    }
    // NaN is tested apart from the cases because it compares unequal to itself. It has no integer
    // and gives the default there, but passes through the float and double reads.
    const cell_t not_a_number(nan);
    EXPECT_EQ(not_a_number.as_int(kInt), kInt);
    EXPECT_TRUE(std::isnan(not_a_number.as_float(kFloat)));
    EXPECT_TRUE(std::isnan(not_a_number.as_double(kDouble)));
    // Falling back to a default is silent here, even for the empty cell; the valueless cell of the
    // next test is reported.
    EXPECT_TRUE(log.Lines().empty());
}

TEST(ConfigurationCell, ValuelessCellAnswersTheDefaultAndIsReported) {
    LogLines log;
    const cell_t cell = cell_t::make_valueless();
    EXPECT_EQ(cell.index(), cell_t::valueless);
    EXPECT_EQ(cell.as_int(4), 4);
    EXPECT_EQ(cell.as_float(5.0f), 5.0f);
    EXPECT_EQ(cell.as_double(6.0), 6.0);
    // The text of the standard exception depends on the library, so it is asked for at run time.
    const std::string line =
        std::string("battle/btConfig(121): error: ") + std::bad_variant_access().what();
    // One line for each of the three reads; index() adds none.
    EXPECT_EQ(log.Lines(), (strings_t{line, line, line}));
}

TEST(ConfigurationCell, CheckerTestReportsValuelessAndMissingCells) {
    LogLines log;
    const std::vector<cell_t> cells = {cell_t(kMark), cell_t::make_valueless(), cell_t(2.5)};
    // Id 3 lies past the three cells, so the lookup below answers null for it and the checker is
    // reported as absent.
    const std::int32_t ids[] = {0, 1, 2, 3};
    config::check_ids(ids, [&](std::int32_t id) -> const cell_t* {
        return id >= 0 && id < static_cast<std::int32_t>(cells.size()) ? &cells[id] : nullptr;
    });
    const std::string what = std::bad_variant_access().what();
    // Id 0 passes without a line but still uses up number 0, so id 1 is checker1. The valueless
    // cell gives two lines: one from the failed access, then the mismatch with the exception text
    // in braces.
    EXPECT_EQ(
        log.Lines(),
        (strings_t{"battle/btConfig(106): error: " + what,
                   "battle/btConfig(235): error: mismatch config id. #1 checker1 is {" + what + "}",
                   "battle/btConfig(235): error: mismatch config id. #2 checker2 is 2.5",
                   "battle/btConfig(237): error: mismatch config id. #3 checker3"}));
}

TEST(ConfigurationCell, EmptyCellThrowsInsideTheReadOnly) {
    EXPECT_STREQ(config::detail::monostate_exception().what(), "btConfig irregular value");
    std::uint32_t value = 9;
    // On failure the output must stay untouched, which the starting value 9 makes visible.
    EXPECT_FALSE(cell_t().to_checker_value(value));
    EXPECT_EQ(value, 9u);
    EXPECT_TRUE(cell_t(std::int32_t{-1}).to_checker_value(value));
    // The signed -1 is taken over bit by bit, which is also why a mark stored as a signed value
    // passes.
    EXPECT_EQ(value, 0xFFFFFFFFu);
}

}  // namespace
