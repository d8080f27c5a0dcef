#include "base/store/cfile.h"

#include "platform/win32_types.h"

namespace {

// The folder part of a Windows-form path: everything before its last
// separator (empty when there is none).
std::u16string_view FolderOf(std::u16string_view path) {
    const std::size_t cut = path.find_last_of(u"\\/");
    return cut == std::u16string_view::npos ? std::u16string_view() : path.substr(0, cut);
}

}  // namespace

bool _CFile::done(bool ok) {
    if (!ok)
        last_error_ = platform::last_error();
    return ok;
}

bool _CFile::open(std::u16string_view path, std::uint32_t access, std::uint32_t share,
                  std::uint32_t creation, std::uint32_t flags_and_attributes) {
    close();
    bool ok = file_.open(path, access, share, creation, flags_and_attributes);
    if (!ok && (access & GENERIC_WRITE) && platform::last_error() == ERROR_PATH_NOT_FOUND) {
        // The second open's error is the one kept, as when the chain could not be made.
        platform::create_folders(FolderOf(path));
        ok = file_.open(path, access, share, creation, flags_and_attributes);
    }
    if (ok)
        last_error_ = 0;
    return done(ok);
}

bool _CFile::create_temp(std::u16string_view folder, std::u16string_view prefix,
                         std::u16string* name) {
    close();
    const bool ok = file_.create_temp(folder, prefix, name);
    if (ok)
        last_error_ = 0;
    return done(ok);
}

bool _CFile::seek(std::uint64_t offset) {
    return done(file_.seek(offset));
}

bool _CFile::read(void* buffer, std::uint32_t size, std::uint32_t* count) {
    return done(file_.read(buffer, size, count));
}

bool _CFile::write(const void* data, std::uint32_t size, std::uint32_t* count) {
    return done(file_.write(data, size, count));
}

bool _CFile::size(std::uint64_t* bytes) {
    return done(file_.size(bytes));
}

bool _CFile::flush() {
    return done(file_.sync());
}
