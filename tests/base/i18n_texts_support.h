#pragma once

// A fixture for the text-table tests: an isolated program folder and
// settings store (lang_testing::LangTree), a named log file whose lines the
// test reads back, and fresh process-wide tables and language document.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/lang/language_bin_testing.h"
#include "base/log.h"
#include "base/text/localized_text_testing.h"
#include "support/lang_tree.h"
#include "support/utf16_log.h"

namespace i18n_testing {

class TextTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        LogEnabled = 1;
        SetLogFilePath(u"");
        FlushPendingLog();  // drops lines left queued by earlier tests
        log_path_ = tree_.path() / "game.log";
        SetLogFilePath(log_path_.u16string());
        ResetLanguageBinForTesting();
        ResetTextTablesForTesting();
        ResetKeyboardTextTableForTesting();
    }
    void TearDown() override {
        ResetTextTablesForTesting();
        ResetKeyboardTextTableForTesting();
        ResetLanguageBinForTesting();
        SetLogFilePath(u"");
    }

    // The current language's resource file: English (en-US) with `sections`
    // beside its "settings".
    void WriteLanguageFile(nlohmann::json sections) const {
        sections["settings"] = {{"1033", lang_testing::Entry("English", "en-US", 1033)}};
        tree_.AddLanguageFolder("en-US");
        tree_.WriteBytes("en-US", lang_testing::Cbor(sections));
    }

    // The log's lines so far.
    std::vector<std::u16string> LogLines() const {
        const testing_support::utf16_log log = testing_support::read_utf16_log(log_path_);
        if (!log.exists)
            return {};
        EXPECT_TRUE(log.valid) << log.problem;
        return testing_support::split_crlf_lines(log.text);
    }

    // The lines that contain `part`.
    std::vector<std::u16string> LogLinesWith(const std::u16string& part) const {
        std::vector<std::u16string> found;
        for (const std::u16string& line : LogLines()) {
            if (line.find(part) != std::u16string::npos)
                found.push_back(line);
        }
        return found;
    }

    lang_testing::LangTree tree_;
    std::filesystem::path log_path_;
};

}  // namespace i18n_testing
