/*
 * Moves the documents folder to a temporary one by setting XDG_DOCUMENTS_DIR, and sets up the file
 * kinds again each time the variable has changed.
 */
#include "support/documents_folder.h"

#include <cstdlib>

#include "base/files/file_kinds.h"

namespace testing_support {

namespace {

constexpr const char16_t* kProductFolder = u"VelmarchWorks\\orbelle_4";

}  // namespace

documents_folder::documents_folder() {
    const char* old = std::getenv("XDG_DOCUMENTS_DIR");
    // Kept apart from saved_ so that an unset variable is told from an empty one.
    had_ = old != nullptr;
    if (old)
        saved_ = old;
    setenv("XDG_DOCUMENTS_DIR", dir_.path().c_str(), 1);
    InitFileKindTables(kProductFolder);
}

documents_folder::~documents_folder() {
    if (had_)
        setenv("XDG_DOCUMENTS_DIR", saved_.c_str(), 1);
    else
        unsetenv("XDG_DOCUMENTS_DIR");
    InitFileKindTables(kProductFolder);
}

std::filesystem::path documents_folder::save_folder() const {
    return path() / "VelmarchWorks" / "orbelle_4" / "save";
}

}  // namespace testing_support
