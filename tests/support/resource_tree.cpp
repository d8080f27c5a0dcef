/*
 * Gives a test its own language resource file, written as CBOR, and its own log file. The
 * constructor and destructor both reset the objects built from the language, so nothing cached
 * passes between tests. The log path and those objects belong to the whole process, so two trees
 * must not be alive at once.
 */
#include "support/resource_tree.h"

#include "base/lang/language_bin_testing.h"
#include "base/lang/language_settings_testing.h"
#include "base/log.h"
#include "base/text/font_descriptions_testing.h"
#include "base/text/localized_text_testing.h"
#include "base/text/product_info_testing.h"
#include "platform/codepage.h"
#include "support/utf16_log.h"

namespace lang_testing {

nlohmann::json EnglishEntry(const nlohmann::json& font) {
    nlohmann::json entry = Entry("English", "en-US", 1033);
    if (!font.is_null())
        entry["font"] = font;
    return entry;
}

void ResetLanguageObjects() {
    ResetLocalizeInfoForTesting(true);
    ResetLanguageBinForTesting();
    ResetTextTablesForTesting();
    ResetKeyboardTextTableForTesting();
    ResetFontSpecsForTesting();
    SetFontFamilyCheckForTesting({});
    ResetVersionBlockForTesting();
    ResetProductInfoForTesting();
}

ResourceTree::ResourceTree() {
    LogEnabled = 1;
    SetLogFilePath(u"");
    FlushPendingLog();  // drops lines another test left queued
    SetLogFilePath((log_dir_.path() / "game.log").u16string());
    ResetLanguageObjects();
}

// The body runs before the members are destroyed, so the log folder still exists during the flush.
ResourceTree::~ResourceTree() {
    ResetLanguageObjects();
    SetLogFilePath(u"");
    FlushPendingLog();
}

void ResourceTree::WriteEnglish(const nlohmann::json& sections, const nlohmann::json& entry) const {
    nlohmann::json document = sections.is_object() ? sections : nlohmann::json::object();
    // Set after the copy, so it replaces any "settings" member of `sections`.
    document["settings"] = {{"1033", entry}};
    tree_.WriteBytes("en-US", Cbor(document));
}

std::vector<std::u16string> ResourceTree::LogLines() const {
    // Lines still queued would otherwise be missing from the file read below.
    FlushPendingLog();
    const testing_support::utf16_log log =
        testing_support::read_utf16_log(log_dir_.path() / "game.log");
    return testing_support::split_crlf_lines(log.text);
}

std::string Utf8(std::u16string_view text) {
    return platform::utf16_to_utf8(text).value_or("<not UTF-16>");
}

}  // namespace lang_testing
