#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/log.h"
#include "platform/codepage.h"
#include "platform/path.h"
#include "script/host/script_engine.h"
#include "script/host/script_run.h"
#include "script/script_fixture.h"
#include "support/source_tree.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::filesystem::path FixturePath(const std::string& name) {
    return testing_support::test_source_dir() / "script" / "fixtures" / name;
}

// The log file's bytes as the fixture log says they should be: a byte-order
// mark, then the text in UTF-16LE with CR LF line ends.
std::string ExpectedLogBytes(std::string text, const std::string& scripts) {
    for (std::size_t at; (at = text.find("{SCRIPTS}")) != std::string::npos;)
        text.replace(at, 9, scripts);
    std::string crlf;
    for (char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    const std::u16string wide = platform::utf8_to_utf16(crlf).value_or(u"<bad fixture>");
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : wide) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

class ScriptFixtureRun : public script_testing::ScriptTest {};

TEST_F(ScriptFixtureRun, EntryScriptRunsFromTopAndTheLogMatchesByteForByte) {
    for (const char* name : {"_global", "trial", "a-b", "broken"})
        WriteScript(name, ReadFile(FixturePath(std::string(name) + ".scb")));

    StartEntryScript("top");
    EXPECT_TRUE(RunScript());   // trial calls a-b, which returns; trial waits
    EXPECT_FALSE(RunScript());  // trial jumps on and fails to enter broken
    EXPECT_FALSE(RunScript());  // nothing runs after the error
    ASSERT_NE(GetScriptEngine(), nullptr);
    EXPECT_EQ(GetScriptEngine()->stack.size(), 2u);  // the failed entry stays

    const std::string trial_path = Utf8(ShownScriptPath("trial"));
    const std::string scripts = trial_path.substr(0, trial_path.size() - 9);  // "trial.scb"
    const std::string expected = ExpectedLogBytes(ReadFile(FixturePath("trial_top.log")), scripts);
    const std::string log = ReadFile(platform::to_native(GetLogFilePathText()));
    std::string lines;
    for (const std::string& line : Logged())
        lines += line + "\n";
    EXPECT_EQ(log, expected) << "log:\n" << lines;
}

}  // namespace
