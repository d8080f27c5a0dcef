#pragma once

// A program folder for the tests of the language resource file and what reads
// it (menus, dialogs, text tables, product texts, font sets): the language
// settings come from the files the test writes, the log goes to a file of the
// test's own, and every process-wide object built from the language is made
// afresh when the tree is made and when it goes.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/lang_tree.h"
#include "support/temp_dir.h"

namespace lang_testing {

// The English "settings" entry of langid 1033, with `font` as its "font"
// member when that is not null.
nlohmann::json EnglishEntry(const nlohmann::json& font = nullptr);

class ResourceTree {
public:
    ResourceTree();
    ~ResourceTree();
    ResourceTree(const ResourceTree&) = delete;
    ResourceTree& operator=(const ResourceTree&) = delete;

    // "lang_en-US.bin": {"settings": {"1033": entry}} and the `sections`
    // (an object) beside it.
    void WriteEnglish(const nlohmann::json& sections,
                      const nlohmann::json& entry = EnglishEntry()) const;

    // The log's lines so far.
    std::vector<std::u16string> LogLines() const;

    LangTree& tree() { return tree_; }

private:
    LangTree tree_;
    testing_support::temp_dir log_dir_;
};

// Drops every process-wide object built from the language.
void ResetLanguageObjects();

std::string Utf8(std::u16string_view text);

}  // namespace lang_testing
