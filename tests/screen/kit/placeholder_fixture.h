#pragma once

// A program folder holding the placeholder assets of the committed manifest
// as the build makes them: "placeholder.pak" mounted, and with `loose` the
// same files as loose files beside it. The file kinds are built; the folder
// goes when the fixture ends. For the tests, which link the test support.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/files/pak_archive.h"
#include "platform/path.h"
#include "screen/kit/placeholder_files.h"
#include "support/file_tree.h"
#include "support/source_tree.h"

namespace screen_testing {

// The committed manifest, data/placeholder/manifest.txt.
inline std::filesystem::path committed_manifest() {
    return testing_support::test_source_dir().parent_path() / "data" / "placeholder" /
           "manifest.txt";
}

class placeholder_tree_t {
public:
    explicit placeholder_tree_t(bool loose = false) : tree_("en-US") {
        std::string error;
        if (!make_manifest_placeholders(committed_manifest(), assets_, files_, error)) {
            ADD_FAILURE() << error;
            return;
        }
        const auto pak = screen_kit::pack_placeholders(files_);
        if (!pak) {
            ADD_FAILURE() << "the placeholders do not pack";
            return;
        }
        tree_.Write("placeholder.pak", std::string(pak->begin(), pak->end()));
        if (loose) {
            for (const screen_kit::placeholder_file_t& file : files_) {
                std::string relative = file.path;
                for (char& c : relative) {
                    if (c == '\\')
                        c = '/';
                }
                tree_.Write(relative, std::string(file.bytes.begin(), file.bytes.end()));
            }
        }
        if (OpenPakArchive(tree_.Program() + u"placeholder.pak", nullptr) != 1)
            ADD_FAILURE() << "placeholder.pak does not mount";
    }

    file_testing::FileTree& tree() { return tree_; }
    const std::vector<screen_kit::placeholder_t>& assets() const { return assets_; }
    const std::vector<screen_kit::placeholder_file_t>& files() const { return files_; }

private:
    file_testing::FileTree tree_;
    std::vector<screen_kit::placeholder_t> assets_;
    std::vector<screen_kit::placeholder_file_t> files_;
};

}  // namespace screen_testing
