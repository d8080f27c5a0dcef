/*
 * Reads a whole manifest into one string; the screen kit parses it into assets, then makes the
 * files from those assets.
 */
#include "screen/kit/placeholder_files.h"

#include <fstream>
#include <sstream>

namespace screen_testing {

bool make_manifest_placeholders(const std::filesystem::path& manifest,
                                std::vector<screen_kit::placeholder_t>& assets,
                                std::vector<screen_kit::placeholder_file_t>& files,
                                std::string& error) {
    std::ifstream in(manifest, std::ios::binary);
    if (!in) {
        error = "cannot read \"" + manifest.string() + "\"";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // A failed parse skips the second call, so the parser's reason stays in `error`.
    return screen_kit::parse_placeholder_manifest(text.str(), assets, error) &&
           screen_kit::make_placeholders(assets, files, error);
}

}  // namespace screen_testing
