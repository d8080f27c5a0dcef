/*
 * Checks the table of named script variables, whose 8-byte values can be read as two 32-bit
 * integers or as one real, and the byte block that stores such a table. The block tests write a
 * map, damage or join the bytes where needed and load them into a map that already holds an entry,
 * so they also show what loading does to old content. The tables and the list of memory variable
 * names outlive a single test; the fixture clears the script variable table only.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gamedata/common/script_variables.h"

namespace {

class ScriptVariables : public ::testing::Test {
protected:
    // Cleared on both sides, so a test neither sees names left by earlier code nor leaves its own
    // behind.
    ScriptVariables() { GetScriptVariableTable().clear(); }
    ~ScriptVariables() override { GetScriptVariableTable().clear(); }
};

using Bytes = std::vector<std::uint8_t>;

// Takes a string so that a caller can pass an explicit length and keep the zero bytes that would
// end a plain literal.
Bytes Block(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

TEST_F(ScriptVariables, SetStoresTheIntegerWithAZeroSecondHalf) {
    SetScriptVar("Result", 5);
    EXPECT_EQ(GetScriptVar("Result"), 5);
    EXPECT_EQ(GetScriptVarPair("Result"), std::make_pair(5, 0));
    // The real view reads the same 8 bytes: 5 and 0 are not the double 5.0.
    std::uint64_t bits = 5;
    double expected = 0;
    std::memcpy(&expected, &bits, sizeof expected);
    EXPECT_EQ(GetScriptVarF("Result"), expected);
    EXPECT_NE(GetScriptVarF("Result"), 5.0);

    GetScriptVariableTable()["Result"] = ScriptVariableValue::FromReal(2.5);
    EXPECT_EQ(GetScriptVarF("Result"), 2.5);
    // The real 2.5 has left a nonzero second half, so this fails if the setter writes the first
    // half only.
    SetScriptVar("Result", -1);
    EXPECT_EQ(GetScriptVarPair("Result"), std::make_pair(-1, 0));
}

TEST_F(ScriptVariables, ReadingAnAbsentNameGivesZeroAndCreatesNothing) {
    EXPECT_EQ(GetScriptVar("Never"), 0);
    EXPECT_EQ(GetScriptVarF("Never"), 0.0);
    EXPECT_EQ(GetScriptVarPair("Never"), std::make_pair(0, 0));
    // Reading must not insert a zero entry, which would then be a variable of its own in the
    // table.
    EXPECT_TRUE(GetScriptVariableTable().empty());
}

TEST_F(ScriptVariables, BlockRoundTripsInNameOrder) {
    ScriptVariableMap map;
    map["b"] = {2, -3};
    map["MusicNo"] = {7, 0};
    map["a"] = ScriptVariableValue::FromReal(0.5);
    const Bytes block = WriteScriptVariableBlock(map);
    // The header is 12 bytes: the magic, a 32-bit 1 and the total size, header included. The size,
    // 48 here, fits in its lowest byte.
    const Bytes header = {'S', 'C', 'R', ' ', 1, 0, 0, 0, static_cast<std::uint8_t>(block.size()),
                          0,   0,   0};
    ASSERT_GE(block.size(), header.size());
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 12), header);
    // "MusicNo" sorts before "a" and "b" byte-wise.
    const Bytes first_record = {'M', 'u', 's', 'i', 'c', 'N', 'o', 0, 7, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(block.begin() + 12, block.begin() + 28), first_record);
    // A record takes its name, a zero byte and 8 bytes of value: "MusicNo" 7 + 1 + 8 = 16, "a" and
    // "b" 1 + 1 + 8 = 10 each.
    EXPECT_EQ(block.size(), 12u + 16u + 10u + 10u);

    ScriptVariableMap loaded;
    loaded["stale"] = {1, 1};
    ASSERT_TRUE(LoadScriptVariableBlock(loaded, block.data(), block.size()));
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded["b"].first, 2);
    EXPECT_EQ(loaded["b"].second, -3);
    EXPECT_EQ(loaded["a"].AsReal(), 0.5);
    EXPECT_EQ(loaded.count("stale"), 0u);
}

TEST_F(ScriptVariables, BlockReaderChecksMagicAndBounds) {
    // 12 bytes of header, 13 for "Code" and 15 for "Result": 40 in all.
    const Bytes valid = WriteScriptVariableBlock({{"Code", {4, 0}}, {"Result", {9, 0}}});
    struct Case {
        const char* what;
        Bytes block;
        bool result;
        std::size_t count;
    };
    // 37 bytes remain, so "Code", ending at 25, is still whole while "Result" would need 40.
    Bytes truncated(valid.begin(), valid.end() - 3);  // the last record cut short
    Bytes oversized = valid;
    oversized[8] = 0xFF;  // states more bytes than there are
    oversized[9] = 0xFF;
    Bytes understated = valid;
    understated[8] = 12 + 13;  // covers only the first record
    // The literal is split because a hex escape takes in all the hex digits after it, and "abcde"
    // would become part of the last one.
    Bytes unterminated =
        Block(std::string("SCR \x01\x00\x00\x00\x11\x00\x00\x00"
                          "abcde",
                          17));
    const Case cases[] = {
        {"valid", valid, true, 2},
        {"header only", Block(std::string("SCR \x01\x00\x00\x00\x0C\x00\x00\x00", 12)), true, 0},
        {"magic only", Block("SCR "), true, 0},
        {"wrong magic", Block(std::string("SCRX\x01\x00\x00\x00\x0C\x00\x00\x00", 12)), false, 0},
        {"empty", Bytes{}, false, 0},
        {"truncated", truncated, true, 1},
        {"size beyond the bytes", oversized, true, 2},
        {"size below the records", understated, true, 1},
        {"name without its zero", unterminated, true, 0},
    };
    for (const Case& c : cases) {
        ScriptVariableMap map;
        // Rejected blocks also end with a count of 0, so this entry has to go even when loading
        // fails.
        map["left over"] = {1, 2};
        EXPECT_EQ(LoadScriptVariableBlock(map, c.block.data(), c.block.size()), c.result) << c.what;
        EXPECT_EQ(map.size(), c.count) << c.what;
    }
}

TEST_F(ScriptVariables, ANameListedTwiceKeepsItsFirstValue) {
    // Two blocks of the writer joined: "Hp" 7 first, "Hp" 9 after it.
    Bytes block = WriteScriptVariableBlock({{"Hp", {7, 1}}, {"Mp", {3, 0}}});
    const Bytes again = WriteScriptVariableBlock({{"Hp", {9, 2}}});
    block.insert(block.end(), again.begin() + 12, again.end());
    // Without the new size of 45 the header would still state 34, and the second "Hp" would lie
    // outside the records read.
    block[8] = static_cast<std::uint8_t>(block.size());
    ScriptVariableMap map;
    ASSERT_TRUE(LoadScriptVariableBlock(map, block.data(), block.size()));
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at("Hp").first, 7);
    EXPECT_EQ(map.at("Hp").second, 1);
    EXPECT_EQ(map.at("Mp").first, 3);
}

TEST_F(ScriptVariables, MemoryVariableNamesAreKeptOnceInOrder) {
    RegisterSystemMemoryVariables();
    AddMemoryVariableName("MazeID");
    AddMemoryVariableName("PlayerFlag");
    // Registering again must neither repeat a name nor move it behind those added since.
    RegisterSystemMemoryVariables();
    EXPECT_EQ(GetMemoryVariableNames(),
              (std::vector<std::string>{"SystemFlag", "CompleteFlag", "MazeClear", "MazeID",
                                        "PlayerFlag"}));
}

TEST_F(ScriptVariables, GlobalTableIsSeparate) {
    GetGlobalVariableTable()["g"] = {3, 0};
    SetScriptVar("g", 1);
    GetScriptVariableTable().clear();
    EXPECT_EQ(GetGlobalVariableTable()["g"].first, 3);
    // The fixture does not clear this table, so the test does it.
    GetGlobalVariableTable().clear();
}

}  // namespace
